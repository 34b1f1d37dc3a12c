// The name line and text of a MAG file whose comment never ends (no 1Ah
// byte before the end of the file): the loader reads the text a byte at a
// time and prints it, so this measures the DOS layer's small reads and the
// standard output path with a host that keeps nothing. Bytes per second and
// the process's peak resident memory (maxrss_mb) are reported.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host_port.h"
#include "machine.h"
#include "mag_file.h"
#include "text_console.h"

namespace {

constexpr off_t kCommentBytes = 100 << 20;

struct Ended {};

// A host that counts the program's output and keeps none of it.
class DiscardingHost : public platform::HostPort {
 public:
  double Now() const override { return 0; }
  void WaitUntil(double) override {}
  platform::KeyPress WaitKey(platform::Machine&) override { return {0x1B, 0}; }
  void StandardOutput(std::string_view bytes) override { written += bytes.size(); }
  void Ending(platform::Machine&, int) override { throw Ended{}; }
  size_t written = 0;
};

// The signature, then a sparse stretch of zero bytes as long as the comment.
std::string MakeEndlessComment(const std::string& directory) {
  const std::string path = directory + "/ENDLESS.MAG";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, "MAKI02  ", 8) != 8 || ftruncate(fd, 8 + kCommentBytes) != 0) return {};
  close(fd);
  return path;
}

void BM_NameLineOfAnEndlessComment(benchmark::State& state) {
  char pattern[] = "/tmp/zcXXXXXX";
  const std::string directory = mkdtemp(pattern);
  const std::string path = MakeEndlessComment(directory);
  if (path.empty()) state.SkipWithError("cannot write the file");
  DiscardingHost host;
  platform::Machine machine(host);
  platform::InstallMachine(&machine);
  // As the viewer sets the console before the first picture: output that
  // reaches the right edge goes on in the same row.
  machine.console.SetWrapAdvance(0);
  for (auto _ : state) {
    // The file ends inside the header after the text, so the load ends
    // the program there.
    try {
      OpenMagFile(path.c_str());
    } catch (const Ended&) {
    }
  }
  platform::InstallMachine(nullptr);
  if (host.written < static_cast<size_t>(kCommentBytes) * state.iterations()) {
    state.SkipWithError("the text was not all printed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(kCommentBytes) * state.iterations());
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["maxrss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::filesystem::remove_all(directory);
}
BENCHMARK(BM_NameLineOfAnEndlessComment)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
