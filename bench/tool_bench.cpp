// The mag tool's speed: decoding a 640 x 400 picture to RGBA in process,
// the PNG and MAG encoders, `mag topng` as a whole process on one file, on
// a batch of files with 1 worker and with every core, and on the same batch
// as a folder and as an archive.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "decode.h"
#include "encoder.h"
#include "mag_contents.h"
#include "png_bytes.h"
#include "render.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The bundled plasma: a full screen, mostly literal units, the hardest of
// the samples for the decoder; and the landscape, a picture of the common
// kind, mostly copies.
const std::string kPicture = std::string(ZEDEZO_SOURCE_DIR) + "/samples/PLASMA.MAG";
const std::string kTypical = std::string(ZEDEZO_SOURCE_DIR) + "/samples/LANDSCAP.MAG";
const std::string kMag = std::string(ZEDEZO_BINARY_DIR) + "/mag";

codec::MagFile LoadPicture(benchmark::State& state, const std::string& path = kPicture) {
  codec::MagFile file;
  std::string error;
  if (!codec::LoadMagFile(path, &file, &error)) state.SkipWithError(error.c_str());
  return file;
}

// Arg 0: the plasma; 1: the landscape.
void BM_DecodeToRgba(benchmark::State& state) {
  const codec::MagFile file = LoadPicture(state, state.range(0) == 0 ? kPicture : kTypical);
  for (auto _ : state) {
    codec::RgbaImage rgba;
    std::string error;
    codec::DecodeToRgba(file, {}, &rgba, &error);
    benchmark::DoNotOptimize(rgba.bytes.get());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}
BENCHMARK(BM_DecodeToRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same through the colour numbers, as topng renders before encoding.
void BM_DecodeRenderToRgba(benchmark::State& state) {
  const codec::MagFile file = LoadPicture(state, state.range(0) == 0 ? kPicture : kTypical);
  for (auto _ : state) {
    codec::DecodedPicture picture;
    std::string error;
    codec::DecodeMag(file, false, &picture, &error);
    std::vector<uint8_t> rgba = codec::ToRgba(codec::Render(std::move(picture), {}));
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}
BENCHMARK(BM_DecodeRenderToRgba)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EncodePng(benchmark::State& state) {
  const codec::MagFile file = LoadPicture(state);
  codec::DecodedPicture picture;
  std::string error;
  codec::DecodeMag(file, false, &picture, &error);
  const codec::IndexedImage image = codec::Render(picture, {});
  for (auto _ : state) {
    std::vector<uint8_t> png;
    codec::EncodePng(image, &png, &error);
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMicrosecond);

void BM_EncodeMag(benchmark::State& state) {
  const codec::MagFile file = LoadPicture(state);
  codec::DecodedPicture picture;
  std::string error;
  codec::DecodeMag(file, false, &picture, &error);
  codec::EncodeInput input;
  input.width = picture.width;
  input.height = picture.height;
  input.pixels = picture.pixels;
  for (auto _ : state) benchmark::DoNotOptimize(codec::EncodeMag(input).data());
}
BENCHMARK(BM_EncodeMag)->Unit(benchmark::kMillisecond);

int RunMag(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(kMag.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawn(&child, kMag.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh directory of the benchmark's own under the temporary directory.
fs::path MakeScratch() {
  std::string pattern = (fs::temp_directory_path() / "tool_bench-XXXXXX").string();
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// The whole process on one file, start to exit, as a user runs it.
void BM_TopngProcess(benchmark::State& state) {
  const fs::path out = MakeScratch();
  for (auto _ : state) {
    if (RunMag({"topng", "-f", "-o", out.string(), kPicture}) != 0) state.SkipWithError("mag topng failed");
  }
  fs::remove_all(out);
}
BENCHMARK(BM_TopngProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

// 1000 files in one call, with the given number of workers (0: every core).
void BM_TopngBatch(benchmark::State& state) {
  const fs::path dir = MakeScratch();
  fs::create_directories(dir / "in");
  std::vector<std::string> args = {"topng", "-q", "-f", "-o", (dir / "out").string()};
  if (state.range(0) > 0) args.push_back("--jobs=" + std::to_string(state.range(0)));
  for (int i = 0; i < 1000; ++i) {
    const fs::path copy = dir / "in" / ("P" + std::to_string(i) + ".MAG");
    fs::copy_file(kPicture, copy, fs::copy_options::overwrite_existing);
    args.push_back(copy.string());
  }
  for (auto _ : state) {
    if (RunMag(args) != 0) state.SkipWithError("mag topng failed");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["workers"] = state.range(0) > 0 ? state.range(0) : std::thread::hardware_concurrency();
  fs::remove_all(dir);
}
BENCHMARK(BM_TopngBatch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1000 files in one call on every core, given as the folder that holds
// them (arg 0), or as an LZH (arg 1) or ZIP archive (arg 2) of the same
// files.
void BM_TopngFolderOrArchive(benchmark::State& state) {
  const fs::path dir = MakeScratch();
  fs::create_directories(dir / "in");
  for (int i = 0; i < 1000; ++i) {
    fs::copy_file(kPicture, dir / "in" / ("P" + std::to_string(i) + ".MAG"), fs::copy_options::overwrite_existing);
  }
  std::string input = (dir / "in").string();
  if (state.range(0) > 0) {
    const bool lzh = state.range(0) == 1;
    const std::string archive = (dir / (lzh ? "pics.lzh" : "pics.zip")).string();
    const std::string command =
        "cd '" + input + "' && " + (lzh ? "jlha aq '" : "zip -q '") + archive + "' *.MAG >/dev/null";
    if (std::system(command.c_str()) != 0) state.SkipWithError("cannot make the archive");
    input = archive;
  }
  for (auto _ : state) {
    if (RunMag({"topng", "-q", "-f", "-o", (dir / "out").string(), input}) != 0) state.SkipWithError("mag topng failed");
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  fs::remove_all(dir);
}
BENCHMARK(BM_TopngFolderOrArchive)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
