// The MAKI01 decoder on a file held in memory. The input is a MAKI01
// picture: one that does not begin with a MAKI01 signature has its first
// byte replaced by one (an odd byte gives MAKI01B), so every input is a
// MAKI01 file of either kind, and its length chooses the rendering options,
// so every option is reached. It is decoded to colour numbers and rendered,
// and straight to RGBA with the fastest instructions and the plain ones:
// every way must refuse the same pictures and give the same bytes; and what
// check finds must never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "maki01_decode.h"
#include "render.h"

namespace {

using codec::RgbaInstructions;

codec::RenderOptions OptionsFor(size_t size) {
  codec::RenderOptions options;
  options.lines = static_cast<codec::LineMode>(size % 3);
  options.palette = static_cast<codec::PaletteMode>(size / 3 % 3);
  options.screen = size / 9 % 2 == 1;
  return options;
}

// The input as it stands when it is a MAKI01 file, else behind a
// signature of the kind its first byte chooses.
std::vector<uint8_t> MakiBytes(const uint8_t* data, size_t size) {
  if (codec::HasMakiSignature(data, size)) return std::vector<uint8_t>(data, data + size);
  const std::string_view signature =
      size > 0 && data[0] % 2 == 1 ? format::kMaki01BSignature : format::kMaki01ASignature;
  std::vector<uint8_t> bytes(signature.begin(), signature.end());
  if (size > 0) bytes.insert(bytes.end(), data + 1, data + size);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec::MakiFile file;
  std::string error;
  if (!codec::ParseMakiFile(MakiBytes(data, size), &file, &error)) return 0;
  const codec::RenderOptions options = OptionsFor(size);
  magtool::FindingsOf(file);

  codec::DecodedPicture picture;
  std::string plainError;
  const bool decodes = codec::DecodeMaki(file, options.screen, &picture, &plainError);
  if (decodes && (picture.width != file.Width() || picture.height != file.Height())) std::abort();
  const codec::IndexedImage rendered =
      decodes ? codec::Render(std::move(picture), options) : codec::IndexedImage{};
  const std::vector<uint8_t> want = decodes ? codec::ToRgba(rendered) : std::vector<uint8_t>{};
  for (const RgbaInstructions use : {RgbaInstructions::kFastest, RgbaInstructions::kPlain}) {
    codec::RgbaImage image;
    std::string fastError;
    const bool fastDecodes = codec::DecodeMakiToRgba(file, options, &image, &fastError, use);
    if (fastDecodes != decodes || (!decodes && fastError != plainError)) std::abort();
    if (!decodes) continue;
    if (image.width != rendered.width || image.height != rendered.height) std::abort();
    if (std::memcmp(image.bytes.get(), want.data(), want.size()) != 0) std::abort();
  }
  return 0;
}
