// The whole program, start to exit, as a user runs it without key waits:
// `zedezo /K` over one 640 x 400 picture, headless, one process a round.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mag_fixture.h"
#include "viewer_runs.h"

namespace {

void BM_ZedezoKeyWaitCancelOnePicture(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  dir.Write("PICTURE.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400)));
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  std::string program = binary, keyWaitCancel = "/K";
  char* argv[] = {program.data(), keyWaitCancel.data(), nullptr};
  std::string display = "ZEDEZO_DISPLAY=none";
  char* envp[] = {display.data(), nullptr};

  char* previous = getcwd(nullptr, 0);
  if (chdir(dir.path().c_str()) != 0) state.SkipWithError("cannot enter the directory");
  TimeViewerRuns(state, binary, argv, envp);
  if (chdir(previous) != 0) state.SkipWithError("cannot go back");
  free(previous);
}
BENCHMARK(BM_ZedezoKeyWaitCancelOnePicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
