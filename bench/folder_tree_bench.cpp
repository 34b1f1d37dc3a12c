// Starting the viewer on a collection kept in folders within folders and
// showing the first picture: `zedezo --recursive pics` over 10 000 MAG files
// in 200 folders (a year's or a series' folder of 50 pictures each, the same
// names in every folder, as numbered series have them, a .DOC beside every
// tenth), headless with a snapshot of the first picture, leaving at the
// first key wait, one process a round. Beside it the same run over a folder
// that holds only that first picture: what the walk of the tree adds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "viewer_runs.h"

namespace {

constexpr int kFolders = 200;
constexpr int kPicturesAFolder = 50;

// The tree, made once for the program's run and removed at its end.
const mag_fixture::FixtureDir& Tree() {
  static const mag_fixture::FixtureDir dir;
  static const bool made = [] {
    const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400));
    const std::vector<uint8_t> document{'t', 'e', 'x', 't', '\r', '\n'};
    char name[64];
    for (int folder = 0; folder < kFolders; ++folder) {
      std::snprintf(name, sizeof name, "/pics/%04d", 1900 + folder);
      std::filesystem::create_directories(dir.path() + name);
      for (int i = 0; i < kPicturesAFolder; ++i) {
        std::snprintf(name, sizeof name, "pics/%04d/PIC%03d.MAG", 1900 + folder, i);
        dir.Write(name, picture);
        if (i % 10 == 0) {
          std::snprintf(name, sizeof name, "pics/%04d/PIC%03d.DOC", 1900 + folder, i);
          dir.Write(name, document);
        }
      }
    }
    std::filesystem::create_directories(dir.path() + "/one");
    dir.Write("one/PIC000.MAG", picture);
    dir.Write("one/PIC000.DOC", document);
    return true;
  }();
  (void)made;
  return dir;
}

void TimeFirstPicture(benchmark::State& state, const std::string& folder, bool recursive) {
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  const std::string snapshots = Tree().path() + "/snapshots";
  std::string program = binary, option = "--recursive", path = folder;
  std::vector<char*> argv{program.data()};
  if (recursive) argv.push_back(option.data());
  argv.push_back(path.data());
  argv.push_back(nullptr);
  std::string display = "ZEDEZO_DISPLAY=none", keys = "ZEDEZO_KEYS=ESC", snapshot = "ZEDEZO_SNAPSHOT=" + snapshots;
  char* envp[] = {display.data(), keys.data(), snapshot.data(), nullptr};
  TimeViewerRuns(state, binary, argv.data(), envp);
  if (!std::filesystem::exists(snapshots + "/0001.png")) state.SkipWithError("no snapshot of the first picture");
}

void BM_ZedezoFirstPictureOfATree(benchmark::State& state) { TimeFirstPicture(state, Tree().path() + "/pics", true); }
void BM_ZedezoFirstPictureOfAFolderOfOne(benchmark::State& state) {
  TimeFirstPicture(state, Tree().path() + "/one", false);
}

BENCHMARK(BM_ZedezoFirstPictureOfATree)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZedezoFirstPictureOfAFolderOfOne)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
