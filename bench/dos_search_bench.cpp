// Directory search as the file list uses it: find-first / find-next over a
// directory of 10 000 files, taking the first 1024 names. "Cold" is the first
// search of a run (every entry stat'ed and named); "warm" searches again with
// the names already given. Arg 0: 8.3 host names; arg 1: long host names that
// all need aliases.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machine.h"
#include "test_host.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kTaken = 1024;

class Directory {
 public:
  explicit Directory(bool longNames) {
    char pattern[] = "/tmp/zsXXXXXX";
    path_ = mkdtemp(pattern);
    char name[64];
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(name, sizeof name, longNames ? "picture number %05d.mag" : "P%07d.MAG", i);
      std::ofstream(path_ + "/" + name) << 'x';
    }
  }
  ~Directory() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

int TakeNames(platform::Dos& dos) {
  platform::DosFindRecord record;
  int taken = 0;
  for (bool found = dos.FindFirst("S:\\*.MAG", 0, &record); found && taken < kTaken;
       found = ++taken < kTaken && dos.FindNext(&record)) {
    benchmark::DoNotOptimize(record.name[0]);
  }
  return taken;
}

void BM_SearchCold(benchmark::State& state) {
  const Directory directory(state.range(0) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<testing_host::TestMachine>();
    pc->machine().dos.MapDrive('S', directory.Path());
    state.ResumeTiming();
    if (TakeNames(pc->machine().dos) != kTaken) state.SkipWithError("too few names");
    state.PauseTiming();
    pc.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SearchCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchWarm(benchmark::State& state) {
  const Directory directory(state.range(0) != 0);
  testing_host::TestMachine pc;
  pc.machine().dos.MapDrive('S', directory.Path());
  TakeNames(pc.machine().dos);
  for (auto _ : state) {
    if (TakeNames(pc.machine().dos) != kTaken) state.SkipWithError("too few names");
  }
}
BENCHMARK(BM_SearchWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
