// Building the list of names over a directory of 10 000 files, of which the
// list keeps the first 1024.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "file_list.h"
#include "mag_fixture.h"
#include "test_host.h"

namespace {

void BM_FileListOf10000Files(benchmark::State& state) {
  mag_fixture::FixtureDir dir;
  for (int i = 0; i < 10000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%05d.MAG", i);
    dir.Write(name, {});
  }
  char* previous = getcwd(nullptr, 0);
  if (chdir(dir.path().c_str()) != 0) state.SkipWithError("cannot enter the directory");
  testing_host::TestMachine test;
  for (auto _ : state) {
    FileList list("*.MAG", 3, 22, 5, 16);
    benchmark::DoNotOptimize(list.LastIndex());
  }
  if (chdir(previous) != 0) state.SkipWithError("cannot go back");
  free(previous);
}
BENCHMARK(BM_FileListOf10000Files)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
