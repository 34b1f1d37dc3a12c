// Times whole runs of the built viewer: each iteration starts it with the
// arguments and environment given, its standard output to /dev/null, and
// waits for it to end with status 1 (left with ESC, as on DOS).
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

inline void TimeViewerRuns(benchmark::State& state, const std::string& binary, char* const argv[],
                           char* const envp[]) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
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
  posix_spawn_file_actions_destroy(&actions);
}
