// The `mag` tool's decoder on a file held in memory: the input is a MAG
// file, parsed and decoded straight to RGBA as `mag topng` does, with each
// set of instructions the processor has, and the plain way (colour numbers,
// then the rendered image). Every way must refuse the same pictures and
// give the same bytes. The rendering options come from the input's length,
// so that every input stays a plain MAG file and every option is reached.
//
// Pictures of more than kDecodedPixels are parsed but not decoded: a header
// of a few bytes can declare 32 million pixels, and decoding those would
// take nearly all of the run, while the pictures within the bound reach
// every width a line holds, every offset and the line ring's wrap-around,
// tall narrow pictures included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "decode.h"
#include "mag_contents.h"
#include "render.h"

namespace {

using codec::RgbaInstructions;

// 1024 x 64: the widest line, for more lines than the copy vectors reach
// back; a narrow picture may be thousands of lines tall.
constexpr int64_t kDecodedPixels = 1024 * 64;

codec::RenderOptions OptionsFor(size_t size) {
  codec::RenderOptions options;
  options.lines = static_cast<codec::LineMode>(size % 3);
  options.palette = static_cast<codec::PaletteMode>(size / 3 % 3);
  return options;
}

// The fastest instructions and the plain ones, and SSSE3 where the fastest
// are wider (AVX-512 with GFNI), as then it is a way of its own.
std::vector<RgbaInstructions> InstructionSets() {
  std::vector<RgbaInstructions> sets{RgbaInstructions::kFastest, RgbaInstructions::kPlain};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("gfni")) sets.push_back(RgbaInstructions::kSsse3);
#endif
  return sets;
}

bool SameImage(const codec::RgbaImage& image, const codec::IndexedImage& rendered) {
  if (image.width != rendered.width || image.height != rendered.height) return false;
  const std::vector<uint8_t> want = codec::ToRgba(rendered);
  return std::memcmp(image.bytes.get(), want.data(), want.size()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  codec::MagFile file;
  std::string error;
  if (!codec::ParseMagFile(std::vector<uint8_t>(data, data + size), &file, &error)) return 0;
  const codec::RenderOptions options = OptionsFor(size);
  const codec::Geometry shape = codec::GeometryOfFile(file);
  if (int64_t{shape.width} * shape.height > kDecodedPixels) return 0;

  codec::DecodedPicture picture;
  std::string plainError;
  const bool decodes = codec::DecodeMag(file, options.screen, &picture, &plainError);
  const codec::IndexedImage rendered = decodes ? codec::Render(std::move(picture), options) : codec::IndexedImage{};
  static const std::vector<RgbaInstructions> sets = InstructionSets();
  for (const RgbaInstructions use : sets) {
    codec::RgbaImage image;
    std::string fastError;
    const bool fastDecodes = codec::DecodeToRgba(file, options, &image, &fastError, use);
    if (fastDecodes != decodes) std::abort();
    if (!decodes && fastError != plainError) std::abort();
    if (decodes && !SameImage(image, rendered)) std::abort();
  }
  return 0;
}
