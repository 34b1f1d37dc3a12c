/*
 * Takes off a MacBinary header, picks the format by the bytes then in front, and hands them to its
 * decoder.
 */
#include "picture_file.h"

#include "picture_format.h"

namespace codec {

bool DecodePicture(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error) {
  TakeOffMacBinary(&bytes);
  // Must come before the move below, which gives the bytes away.
  const PictureFormat& format = FormatOf(bytes.data(), bytes.size());
  return format.decode(std::move(bytes), withScreen, picture, error);
}

bool DecodePictureToRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image,
                         std::string* error) {
  TakeOffMacBinary(&bytes);
  const PictureFormat& format = FormatOf(bytes.data(), bytes.size());
  return format.decodeToRgba(std::move(bytes), options, image, error);
}

}  // namespace codec
