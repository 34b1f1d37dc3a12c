// Starting the viewer on an LZH archive of 500 MAG files (lh5, as lha
// packs them) and showing the first: `zedezo pics.lzh` headless, leaving at
// the first key wait, one process a round.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "viewer_runs.h"

namespace {

constexpr int kMembers = 500;

// The archive, made once: 500 copies of a 640 x 400 picture under names of
// their own.
std::string MakeArchive(const mag_fixture::FixtureDir& dir) {
  const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400));
  std::filesystem::create_directory(dir.path() + "/members");
  char name[32];
  for (int i = 0; i < kMembers; ++i) {
    std::snprintf(name, sizeof name, "members/P%07d.MAG", i);
    dir.Write(name, picture);
  }
  const std::string pack = "cd '" + dir.path() + "/members' && lha aq ../pics.lzh *.MAG >/dev/null";
  return std::system(pack.c_str()) == 0 ? dir.path() + "/pics.lzh" : std::string();
}

// True when a run prints the first member's name line: status 1 alone
// would also come from an archive the viewer found nothing in.
bool ShowsTheFirstMember(const std::string& binary, const std::string& archive) {
  const std::string command = "ZEDEZO_DISPLAY=none ZEDEZO_KEYS=ESC '" + binary + "' '" + archive + "'";
  std::FILE* run = popen(command.c_str(), "r");
  if (run == nullptr) return false;
  std::string output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, run)) > 0;) output.append(buffer, got);
  pclose(run);
  return output.find("P0000000.MAG  : ") != std::string::npos;
}

void BM_ZedezoFirstPictureOfAnArchive(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  std::string archive = MakeArchive(dir);
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  if (archive.empty() || !ShowsTheFirstMember(binary, archive)) state.SkipWithError("no archive to show");
  std::string program = binary;
  char* argv[] = {program.data(), archive.data(), nullptr};
  std::string display = "ZEDEZO_DISPLAY=none", keys = "ZEDEZO_KEYS=ESC";
  char* envp[] = {display.data(), keys.data(), nullptr};
  TimeViewerRuns(state, binary, argv, envp);
}
BENCHMARK(BM_ZedezoFirstPictureOfAnArchive)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
