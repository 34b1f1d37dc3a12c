// A picture's companion-document lookup in a directory of 100 000 entries,
// after the file list's search has listed it: the document is not there, as
// for most pictures. The directory was last written an hour ago, as a
// folder of pictures someone opens usually was.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "machine.h"
#include "test_host.h"

namespace {

constexpr int kEntries = 100000;

class Directory {
 public:
  Directory() {
    char pattern[] = "/tmp/zlXXXXXX";
    path_ = mkdtemp(pattern);
    char name[32];
    for (int i = 0; i < kEntries; ++i) {
      std::snprintf(name, sizeof name, "/P%07d.MAG", i);
      close(open((path_ + name).c_str(), O_WRONLY | O_CREAT, 0644));
    }
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }
  ~Directory() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_MissingDocumentAfterTheFirst(benchmark::State& state) {
  const Directory directory;
  testing_host::TestMachine pc;
  platform::Dos& dos = pc.machine().dos;
  dos.MapDrive('S', directory.Path());
  platform::DosFindRecord record;
  if (!dos.FindFirst("S:\\*.MAG", 0, &record)) state.SkipWithError("no pictures");
  if (dos.Open("S:\\P0000000.DOC", platform::DosOpenMode::kText) >= 0) state.SkipWithError("a document?");
  int picture = 1;
  char path[32];
  for (auto _ : state) {
    std::snprintf(path, sizeof path, "S:\\P%07d.DOC", picture++ % kEntries);
    benchmark::DoNotOptimize(dos.Open(path, platform::DosOpenMode::kText));
  }
}
BENCHMARK(BM_MissingDocumentAfterTheFirst)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
