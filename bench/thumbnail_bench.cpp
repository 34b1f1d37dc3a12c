// Thumbnails as a file manager makes them, and `mag topng` against the
// independent converters Debian has, each as a whole process:
//   BM_ThumbnailStages/...    in process: decoding to colour numbers,
//                             scaling them to 256 x 160, writing the PNG
//   BM_ThumbnailProcess       one 256-pixel thumbnail of a 640 x 400 picture
//   BM_ThousandThumbnails     1000 of them one after another on one core
//   BM_TopngAgainst/...       mag topng and a converter writing a palette
//                             PNG of the same pixels from a PPM: the ratio
//                             of their times and both files' sizes
//   BM_TopngBatchAgainst/...  1000 pictures: mag topng on 15 workers, the
//                             converter 15 processes at a time (xargs -P15)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode.h"
#include "mag_contents.h"
#include "png_bytes.h"
#include "render.h"
#include "thumbnail.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A full screen of mostly literal units, the slowest of the samples.
const std::string kPicture = std::string(ZEDEZO_SOURCE_DIR) + "/samples/PLASMA.MAG";
const std::string kMag = std::string(ZEDEZO_BINARY_DIR) + "/mag";

// Runs the program to its end in directory, standard output into outPath
// when given; false when it did not exit with 0. Each run starts in the
// benchmark's own folder, so whatever a converter writes beside it, under a
// name it was not given, goes away with that folder.
bool RunProcess(const std::vector<std::string>& args, const std::string& directory, const std::string& outPath = "") {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (!outPath.empty()) posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child;
  const bool spawned = posix_spawn(&child, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A directory of the benchmark's own, removed at the end.
struct WorkDir {
  WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "thumbnail_bench.XXXXXX").string();
    path = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~WorkDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string path;
};

// The stages of one thumbnail in process. Arg 0: decoding the file to
// colour numbers; 1: scaling them; 2: the PNG of the scaled pixels.
void BM_ThumbnailStages(benchmark::State& state) {
  codec::MagFile file;
  codec::DecodedPicture picture;
  std::string error;
  if (!codec::LoadMagFile(kPicture, &file, &error) || !codec::DecodeMag(file, false, &picture, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const codec::IndexedImage shown = codec::Render(picture, codec::RenderOptions{.lines = codec::LineMode::kNative});
  codec::IndexedImage scaled;
  scaled.rgb = magtool::ScaleToFit(shown, 1, 256, &scaled.width, &scaled.height);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      codec::DecodedPicture decoded;
      codec::DecodeMag(file, false, &decoded, &error);
      benchmark::DoNotOptimize(decoded.pixels.data());
    } else if (state.range(0) == 1) {
      int width = 0, height = 0;
      benchmark::DoNotOptimize(magtool::ScaleToFit(shown, 1, 256, &width, &height).data());
    } else {
      std::vector<uint8_t> png;
      codec::EncodePng(scaled, &png, &error);
      benchmark::DoNotOptimize(png.data());
    }
  }
}
BENCHMARK(BM_ThumbnailStages)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Each thumbnail to a new file, as a file manager asks for them.
void BM_ThumbnailProcess(benchmark::State& state) {
  WorkDir dir;
  int count = 0;
  for (auto _ : state) {
    const std::string out = dir.path + "/" + std::to_string(count++) + ".png";
    if (!RunProcess({kMag, "thumbnail", "--size", "256", kPicture, out}, dir.path)) state.SkipWithError("mag thumbnail failed");
  }
}
BENCHMARK(BM_ThumbnailProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_ThousandThumbnails(benchmark::State& state) {
  WorkDir dir;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  sched_setaffinity(0, sizeof one, &one);  // the children inherit it
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const std::string out = dir.path + "/" + std::to_string(i) + ".png";
      if (!RunProcess({kMag, "thumbnail", "--size", "256", kPicture, out}, dir.path)) state.SkipWithError("mag thumbnail failed");
    }
  }
  sched_setaffinity(0, sizeof before, &before);
}
BENCHMARK(BM_ThousandThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The picture's pixels as the PPM the converters read.
bool WritePpm(const std::string& path) {
  codec::MagFile file;
  codec::RgbaImage image;
  std::string error;
  if (!codec::LoadMagFile(kPicture, &file, &error) || !codec::DecodeToRgba(file, {}, &image, &error)) return false;
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
    out.write(reinterpret_cast<const char*>(image.bytes.get() + 4 * i), 3);
  }
  return static_cast<bool>(out);
}

double Seconds(const std::vector<std::string>& args, const std::string& directory, const std::string& outPath,
               bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = RunProcess(args, directory, outPath) && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs both, one after the other; the time reported is
// mag topng's, the counters the converter's time over it and the sizes.
void BM_TopngAgainst(benchmark::State& state, const std::vector<std::string>& converter, bool toStandardOutput) {
  if (access(converter[0].c_str(), X_OK) != 0) {
    state.SkipWithError((converter[0] + " is not installed").c_str());
    return;
  }
  WorkDir dir;
  const std::string ppm = dir.path + "/PLASMA.ppm", theirs = dir.path + "/theirs.png";
  if (!WritePpm(ppm)) {
    state.SkipWithError("cannot decode the picture");
    return;
  }
  std::vector<std::string> command = converter;
  for (std::string& arg : command) {
    if (arg == "IN") arg = ppm;
    if (const size_t at = arg.find("OUT"); at != std::string::npos) arg.replace(at, 3, theirs);
  }
  double ours = 0, others = 0;
  bool ok = true;
  for (auto _ : state) {
    const double mine = Seconds({kMag, "topng", "-q", "-f", "-o", dir.path, kPicture}, dir.path, "", &ok);
    others += Seconds(command, dir.path, toStandardOutput ? theirs : "", &ok);
    ours += mine;
    state.SetIterationTime(mine);
  }
  if (!ok) {
    state.SkipWithError("a conversion failed");
    return;
  }
  state.counters["ratio"] = others / ours;
  state.counters["mag_bytes"] = static_cast<double>(fs::file_size(dir.path + "/PLASMA.png"));
  state.counters["their_bytes"] = static_cast<double>(fs::file_size(theirs));
}
// netpbm writes a 4-bit palette PNG for 16 colours, as mag topng does, at
// its default level and at its fastest; ImageMagick writes an 8-bit one.
BENCHMARK_CAPTURE(BM_TopngAgainst, pnmtopng, {"/usr/bin/pnmtopng", "IN"}, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK_CAPTURE(BM_TopngAgainst, pnmtopng_fastest, {"/usr/bin/pnmtopng", "-compression", "1", "IN"}, true)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK_CAPTURE(BM_TopngAgainst, imagemagick, {"/usr/bin/convert", "IN", "PNG8:OUT"}, false)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// 1000 copies of the picture, each to a PNG of its own: mag topng on 15
// workers, replacing the PNG files of the round before as a batch run again
// does, and the converter on the PPM of the same pixels, 15 processes at a
// time through xargs, as a user runs a one-file converter over a folder.
// The time reported is mag topng's, the ratio the converter's over it.
void BM_TopngBatchAgainst(benchmark::State& state, const std::string& converter) {
  const std::string program = converter.substr(0, converter.find(' '));
  if (access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is not installed").c_str());
    return;
  }
  WorkDir dir;
  for (const char* folder : {"/in", "/ppm", "/png", "/theirs"}) fs::create_directories(dir.path + folder);
  if (!WritePpm(dir.path + "/ppm/P0.ppm")) {
    state.SkipWithError("cannot decode the picture");
    return;
  }
  std::vector<std::string> ours = {kMag, "topng", "-q", "-f", "-j", "15", "-o", dir.path + "/png"};
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "P" + std::to_string(i);
    if (i > 0) fs::copy_file(dir.path + "/ppm/P0.ppm", dir.path + "/ppm/" + name + ".ppm");
    fs::copy_file(kPicture, dir.path + "/in/" + name + ".MAG");
    ours.push_back(dir.path + "/in/" + name + ".MAG");
  }
  const std::vector<std::string> theirs = {
      "/bin/sh", "-c",
      "cd '" + dir.path + "/ppm' && ls | xargs -P15 -I{} sh -c 'exec " + converter + " {} > ../theirs/{}.png'"};
  double mine = 0, others = 0;
  bool ok = true;
  for (auto _ : state) {
    const double once = Seconds(ours, "", "", &ok);
    others += Seconds(theirs, "", "", &ok);
    mine += once;
    state.SetIterationTime(once);
  }
  if (!ok) {
    state.SkipWithError("a conversion failed");
    return;
  }
  state.counters["ratio"] = others / mine;
}
BENCHMARK_CAPTURE(BM_TopngBatchAgainst, pnmtopng_fastest, "/usr/bin/pnmtopng -compression 1")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
