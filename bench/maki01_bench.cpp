// Decoding a 640 x 400 MAKI01 picture in process beside the MAG file of the
// same picture, from the file's bytes as `mag topng` and the plug-ins
// decode them: to colour numbers (topng's way) and straight to RGBA (the
// plug-ins'). The pictures: the corpus's MKI file, a real 1990s picture,
// when the project has it beside it; the bundled plasma, mostly literal
// pixels, the hardest for both decoders; and the bundled landscape, a
// picture of the common kind. Each is the same picture in both formats:
// the MKI file's pixels encoded as MAG, or the sample's as MKI.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder.h"
#include "maki_fixture.h"
#include "maki01_file.h"
#include "picture_file.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SamePicture {
  std::vector<uint8_t> maki, mag;
};

mag_fixture::Picture FixturePicture(const codec::DecodedPicture& decoded) {
  mag_fixture::Picture picture;
  picture.width = decoded.width;
  picture.height = decoded.height;
  picture.pixels = decoded.pixels;
  for (size_t i = 0; i < 16; ++i) {
    picture.palette[3 * i] = decoded.palette[i].g;
    picture.palette[3 * i + 1] = decoded.palette[i].r;
    picture.palette[3 * i + 2] = decoded.palette[i].b;
  }
  return picture;
}

codec::EncodeInput EncoderInput(const codec::DecodedPicture& decoded) {
  codec::EncodeInput input;
  input.width = decoded.width;
  input.height = decoded.height;
  input.pixels = decoded.pixels;
  for (size_t i = 0; i < 16; ++i) input.palette[i] = decoded.palette[i];
  return input;
}

// Arg 0: the corpus's test.mki; 1: the plasma; 2: the landscape. Empty when
// the file is not there.
SamePicture PictureOf(int which) {
  static const std::array<std::string, 3> kFiles = {std::string(ZEDEZO_SOURCE_DIR) + "/../shared/corpus/test.mki",
                                                    std::string(ZEDEZO_SOURCE_DIR) + "/samples/PLASMA.MAG",
                                                    std::string(ZEDEZO_SOURCE_DIR) + "/samples/LANDSCAP.MAG"};
  SamePicture same;
  const std::vector<uint8_t> bytes = ReadBytes(kFiles[which]);
  codec::DecodedPicture decoded;
  std::string error;
  if (bytes.empty() || !codec::DecodePicture(bytes, false, &decoded, &error)) return same;
  if (codec::HasMakiSignature(bytes.data(), bytes.size())) {
    same.maki = bytes;
    same.mag = codec::EncodeMag(EncoderInput(decoded));
  } else {
    same.mag = bytes;
    same.maki = maki_fixture::EncodeMaki(FixturePicture(decoded), maki_fixture::Kind::kA);
  }
  return same;
}

const std::vector<uint8_t>& Bytes(benchmark::State& state, bool maki) {
  static std::array<SamePicture, 3> pictures = {PictureOf(0), PictureOf(1), PictureOf(2)};
  const SamePicture& same = pictures[state.range(0)];
  if (same.maki.empty()) state.SkipWithError("the picture is not there");
  state.SetLabel(std::to_string((maki ? same.maki : same.mag).size()) + " bytes");
  return maki ? same.maki : same.mag;
}

void DecodeColours(benchmark::State& state, bool maki) {
  const std::vector<uint8_t>& bytes = Bytes(state, maki);
  for (auto _ : state) {
    codec::DecodedPicture picture;
    std::string error;
    codec::DecodePicture(bytes, false, &picture, &error);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}

void DecodeRgba(benchmark::State& state, bool maki) {
  const std::vector<uint8_t>& bytes = Bytes(state, maki);
  for (auto _ : state) {
    codec::RgbaImage image;
    std::string error;
    codec::DecodePictureToRgba(bytes, {}, &image, &error);
    benchmark::DoNotOptimize(image.bytes.get());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}

void BM_MakiToColours(benchmark::State& state) { DecodeColours(state, true); }
void BM_MagToColours(benchmark::State& state) { DecodeColours(state, false); }
void BM_MakiToRgba(benchmark::State& state) { DecodeRgba(state, true); }
void BM_MagToRgba(benchmark::State& state) { DecodeRgba(state, false); }
BENCHMARK(BM_MakiToColours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagToColours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakiToRgba)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagToRgba)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
