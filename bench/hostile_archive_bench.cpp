// Whole processes over hostile archives: `mag info`, `mag topng -j 4` and
// the headless viewer on a ZIP of a million empty members (far past the
// 100 000 one archive lists) and on one whose member lies 30 000 folders
// deep. Each round starts the process and waits for it; the counters give
// the peak memory of the round's process (its maximum resident set).
// ZEDEZO_BEFORE_DIR names another build's directory to time its binaries
// beside this build's in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "zip_writer.h"

extern char** environ;

namespace {

const mag_fixture::FixtureDir& Directory() {
  static const mag_fixture::FixtureDir* dir = new mag_fixture::FixtureDir;
  return *dir;
}

// Writes an archive from a child process: the peak memory the kernel
// reports for a started program counts the memory of the process that
// started it, so this one stays small.
template <typename Make>
std::string MadeInChild(const std::string& name, Make make) {
  const std::string path = Directory().path() + "/" + name;
  const pid_t child = fork();
  if (child == 0) {
    Directory().Write(name, make());
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return path;
}

// The archives, made once: names of their own, the members empty.
const std::string& ManyMembers() {
  static const std::string path = MadeInChild("million.zip", [] {
    std::vector<zip_writer::Member> members(1000000);
    char name[32];
    for (size_t i = 0; i < members.size(); ++i) {
      std::snprintf(name, sizeof name, "P%07zu.MAG", i);
      members[i].name = name;
    }
    return zip_writer::Zip(members);
  });
  return path;
}

const std::string& DeepMember() {
  static const std::string path = MadeInChild("deep.zip", [] {
    std::string deep;
    for (int i = 0; i < 30000; ++i) deep += "a/";
    const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
    return zip_writer::Zip({{deep + "DEEP.MAG", picture}, {"A.MAG", picture}});
  });
  return path;
}

std::string Binary(const std::string& name) {
  const char* before = std::getenv("ZEDEZO_BEFORE_DIR");
  return (before && *before ? std::string(before) : std::string(ZEDEZO_BINARY_DIR)) + "/" + name;
}

// Runs the command once a round, its output to /dev/null, the viewer
// headless; the peak resident set of the last round is the counter.
void TimeRuns(benchmark::State& state, const std::vector<std::string>& arguments) {
  std::vector<std::string> environment = {"ZEDEZO_DISPLAY=none", "ZEDEZO_KEYS=ESC", "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  long peakKiB = 0;
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      state.SkipWithError("cannot start the program");
      break;
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status)) {
      state.SkipWithError("the program did not exit");
      break;
    }
    peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
}

void MillionMembersInfo(benchmark::State& state) { TimeRuns(state, {Binary("mag"), "info", ManyMembers()}); }
void MillionMembersTopng(benchmark::State& state) {
  TimeRuns(state, {Binary("mag"), "topng", "-q", "-f", "-j", "4", "-o", Directory().path() + "/out", ManyMembers()});
}
void MillionMembersViewer(benchmark::State& state) { TimeRuns(state, {Binary("zedezo"), ManyMembers()}); }
void DeepMemberInfo(benchmark::State& state) { TimeRuns(state, {Binary("mag"), "info", DeepMember()}); }
void DeepMemberViewer(benchmark::State& state) { TimeRuns(state, {Binary("zedezo"), DeepMember()}); }

BENCHMARK(MillionMembersInfo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MillionMembersTopng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MillionMembersViewer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeepMemberInfo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DeepMemberViewer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
