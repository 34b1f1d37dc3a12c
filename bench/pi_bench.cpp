// A 640 x 400 Pi picture decoded in process beside the MAG file of the same
// picture, and `mag topng` of each as a whole process, start to exit, as a
// user runs it. The pictures: the bundled landscape, a picture of the
// common kind, and the bundled plasma, mostly literal pixels, the hardest
// for both formats; each written as Pi by the tests' encoder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture_file.h"
#include "pi_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SamePicture {
  std::vector<uint8_t> pi, mag;
};

// Arg 0: the landscape; 1: the plasma.
const SamePicture& PictureOf(int which) {
  static std::array<SamePicture, 2> pictures;
  SamePicture& same = pictures[which];
  if (!same.mag.empty()) return same;
  const char* names[] = {"/samples/LANDSCAP.MAG", "/samples/PLASMA.MAG"};
  same.mag = ReadBytes(std::string(ZEDEZO_SOURCE_DIR) + names[which]);
  codec::DecodedPicture decoded;
  std::string error;
  if (!codec::DecodePicture(same.mag, false, &decoded, &error)) return same;
  pi_fixture::Picture picture;
  picture.width = decoded.width;
  picture.height = decoded.height;
  picture.pixels = decoded.pixels;
  for (const codec::Rgb& colour : decoded.palette) picture.palette.push_back({colour.r, colour.g, colour.b});
  same.pi = pi_fixture::EncodePi(picture);
  return same;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    codec::DecodedPicture picture;
    std::string error;
    if (!codec::DecodePicture(bytes, false, &picture, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}

void BM_PiDecode(benchmark::State& state) { Decode(state, PictureOf(static_cast<int>(state.range(0))).pi); }
BENCHMARK(BM_PiDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_MagDecode(benchmark::State& state) { Decode(state, PictureOf(static_cast<int>(state.range(0))).mag); }
BENCHMARK(BM_MagDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int RunMag(const std::vector<std::string>& args) {
  const std::string mag = std::string(ZEDEZO_BINARY_DIR) + "/mag";
  std::vector<char*> argv = {const_cast<char*>(mag.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawn(&child, mag.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `mag topng` of the landscape as Pi (arg 0) or as MAG (arg 1).
void BM_TopngProcess(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "pi_bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return state.SkipWithError("no scratch directory");
  const fs::path dir = pattern;
  const SamePicture& same = PictureOf(0);
  const bool pi = state.range(0) == 0;
  const fs::path input = dir / (pi ? "LANDSCAP.PI" : "LANDSCAP.MAG");
  const std::vector<uint8_t>& bytes = pi ? same.pi : same.mag;
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (auto _ : state) {
    if (RunMag({"topng", "-f", "-o", (dir / "out").string(), input.string()}) != 0) state.SkipWithError("mag topng failed");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_TopngProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
