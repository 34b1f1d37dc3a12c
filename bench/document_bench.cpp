// Reading a companion document: a 100 000-line file into a TextDocument
// (which keeps the lines up to its 32767-line limit) on the test machine.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_host.h"
#include "text_document.h"

namespace {

constexpr int kFileLines = 100000;

void BM_ReadTextDocument(benchmark::State& state) {
  char pattern[] = "/tmp/zbXXXXXX";
  const std::string dir = mkdtemp(pattern);
  {
    std::ofstream file(dir + "/BIG.DOC", std::ios::binary);
    char line[64];
    for (int i = 0; i < kFileLines; ++i) {
      std::snprintf(line, sizeof line, "%06d the quick brown fox jumps over the lazy dog\r\n", i);
      file << line;
    }
  }
  const std::string path = "C:" + dir + "/BIG.DOC";
  testing_host::TestMachine machine;
  for (auto _ : state) {
    TextDocument document(path.c_str());
    benchmark::DoNotOptimize(document.Count());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadTextDocument)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
