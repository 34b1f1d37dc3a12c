#include "picture_file.h"

#include "maki01_decode.h"

namespace codec {

bool IsMakiPicture(const std::vector<uint8_t>& bytes) { return HasMakiSignature(bytes.data(), bytes.size()); }

bool DecodePicture(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error) {
  if (IsMakiPicture(bytes)) {
    MakiFile file;
    return ParseMakiFile(std::move(bytes), &file, error) && DecodeMaki(file, withScreen, picture, error);
  }
  MagFile file;
  return ParseMagFile(std::move(bytes), &file, error) && DecodeMag(file, withScreen, picture, error);
}

bool DecodePictureToRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image,
                         std::string* error) {
  if (IsMakiPicture(bytes)) {
    MakiFile file;
    return ParseMakiFile(std::move(bytes), &file, error) && DecodeMakiToRgba(file, options, image, error);
  }
  MagFile file;
  return ParseMagFile(std::move(bytes), &file, error) && DecodeToRgba(file, options, image, error);
}

}  // namespace codec
