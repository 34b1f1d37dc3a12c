// The whole program, start to exit, as a user runs it without key waits:
// `zedezo /K` over one 640 x 400 picture, headless, one process a round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mag_fixture.h"

namespace {

void BM_ZedezoKeyWaitCancelOnePicture(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  dir.Write("PICTURE.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400)));
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  std::string program = binary, keyWaitCancel = "/K";
  char* argv[] = {program.data(), keyWaitCancel.data(), nullptr};
  std::string display = "ZEDEZO_DISPLAY=none";
  char* envp[] = {display.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* previous = getcwd(nullptr, 0);
  if (chdir(dir.path().c_str()) != 0) state.SkipWithError("cannot enter the directory");
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, envp) != 0) {
      state.SkipWithError("cannot start zedezo");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
      state.SkipWithError("zedezo did not end with status 1");
      break;
    }
  }
  if (chdir(previous) != 0) state.SkipWithError("cannot go back");
  free(previous);
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_ZedezoKeyWaitCancelOnePicture)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
