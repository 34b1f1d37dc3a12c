// The Pi decoder on a file held in memory. The input is a Pi picture: one
// that does not begin with "Pi" has its first two bytes replaced by it, and
// its length chooses the rendering options. It is decoded to colour numbers
// and rendered, and straight to RGBA: both ways must refuse the same
// pictures and give the same bytes, every colour number must lie within the
// palette, the stream's end must be within the file, and what info and check
// find must never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "picture_file.h"
#include "pi_decode.h"
#include "render.h"

namespace {

codec::RenderOptions OptionsFor(size_t size) {
  codec::RenderOptions options;
  options.lines = static_cast<codec::LineMode>(size % 3);
  options.palette = static_cast<codec::PaletteMode>(size / 3 % 3);
  options.screen = size / 9 % 2 == 1;
  return options;
}

std::vector<uint8_t> PiBytes(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes = {'P', 'i'};
  const size_t skip = format::IsPiPicture(data, size) ? 2 : std::min<size_t>(size, 2);
  bytes.insert(bytes.end(), data + skip, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = PiBytes(data, size);
  std::vector<magtool::Finding> findings;
  std::string error;
  magtool::FindingsOfBytes(bytes, &findings, &error);
  codec::PiFile file;
  if (!codec::ParsePiFile(bytes, &file, &error)) return 0;
  const codec::RenderOptions options = OptionsFor(size);
  codec::DecodedPicture picture;
  codec::PiStreamEnd end;
  std::string plainError;
  const bool decodes = codec::DecodePi(file, options.screen, &picture, &plainError, &end);
  if (decodes) {
    if (picture.width != file.width || picture.height != file.height) std::abort();
    if (end.streamBytes > bytes.size() - file.streamPosition) std::abort();
    for (const uint8_t colour : picture.pixels) {
      if (colour >= file.Colours()) std::abort();
    }
  }
  const std::vector<uint8_t> want =
      decodes ? codec::ToRgba(codec::Render(std::move(picture), options)) : std::vector<uint8_t>{};
  codec::RgbaImage image;
  std::string rgbaError;
  const bool rgbaDecodes = codec::DecodePictureToRgba(bytes, options, &image, &rgbaError);
  if (rgbaDecodes != decodes || (!decodes && rgbaError != plainError)) std::abort();
  if (decodes && std::memcmp(image.bytes.get(), want.data(), want.size()) != 0) std::abort();
  return 0;
}
