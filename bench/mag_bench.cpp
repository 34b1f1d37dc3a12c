// Loading and drawing a full 640 x 400 16-colour picture: ShowMagFile from
// the DOS file to the planes through the graphic charger, and the decoder
// core alone from memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "mag_fixture.h"
#include "show_mag_file.h"
#include "test_host.h"

namespace {

// The corpus picture when the project has it beside it, else a dithered
// fixture picture of the same size.
std::vector<uint8_t> BenchPicture() {
  std::ifstream in(std::string(ZEDEZO_BINARY_DIR) + "/../../shared/corpus/test2.mag", std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!file.empty()) return file;
  return mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400));
}

void BM_ShowMagFile(benchmark::State& state) {
  testing_host::TestMachine test;
  mag_fixture::FixtureDir dir;
  const std::vector<uint8_t> file = BenchPicture();
  dir.Write("PICTURE.MAG", file);
  test.machine().dos.MapDrive('T', dir.path());
  for (auto _ : state) {
    ShowMagFile("T:\\PICTURE.MAG");
    test.host.ClearOutput();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ShowMagFile)->Unit(benchmark::kMicrosecond);

struct PlanesSink {
  uint8_t planes[4][32768];
  void Column(uint16_t offset, uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    planes[0][offset] = plane0;
    planes[1][offset] = plane1;
    planes[2][offset] = plane2;
    planes[3][offset] = plane3;
  }
};

void BM_DecodeFromMemory(benchmark::State& state) {
  const std::vector<uint8_t> file = BenchPicture();
  size_t h = 8;
  while (file[h] != 0x1A) ++h;
  ++h;
  MagHeader header;
  std::memcpy(&header, &file[h], sizeof header);
  auto ring = std::make_unique<LineRing>();
  auto flags = std::make_unique<FlagLine>();
  auto sink = std::make_unique<PlanesSink>();
  for (auto _ : state) {
    DecodeMagBody(header, file.data() + h + 80, file.size() - h - 80, *ring, *flags, *sink);
    benchmark::DoNotOptimize(sink->planes[0][0]);
  }
}
BENCHMARK(BM_DecodeFromMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
