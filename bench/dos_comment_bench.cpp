// A MAG file whose comment is a long run of ordinary text lines, Japanese
// and ASCII as comments hold them, through the built viewer as a user runs
// it: headless, its standard output a pipe read as it comes (the readable
// UTF-8 transcript, the default). The loader reads the comment a byte at a
// time and prints each byte, so this is the DOS layer's small reads, the
// console and the host's transcript on the whole process. Reports the
// comment's bytes per second and the viewer's peak resident memory
// (peak_rss_mb), for two lengths: memory stays flat however long the text.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "sjis.h"

extern char** environ;

namespace {

// Lines as a picture's comment holds them: the artist, the tools, the
// terms, in Shift-JIS full-width and half-width text and in ASCII.
std::vector<std::string> CommentLines() {
  const char* const lines[] = {
      "夕暮れの海辺を描きました。",
      "この絵はＰＣ－９８０１で表示するためのものです。",
      "色数は１６色、解像度は６４０×４００です。",
      "ご意見・ご感想をお待ちしております。",
      "転載は自由ですが、改変はご遠慮ください。",
      "背景の山はグラデーションで塗っています。",
      "ﾊﾝｶｸｶﾀｶﾅのｺﾒﾝﾄも少し混ぜます。",
      "【作者】　山田太郎　（草の根ＢＢＳにて）",
      "Drawn with a mouse over three evenings, 1992.",
      "Tools: Multi Paint, then the MAG saver.",
      "Please do not modify this picture.",
      "Thanks to everyone on the BBS for the palettes.",
      "x0=172 y0=84  16 colours  400 lines",
  };
  std::vector<std::string> sjisLines;
  for (const char* line : lines) {
    std::string bytes;
    sjis::FromUtf8(line, &bytes);
    sjisLines.push_back(bytes + "\n");
  }
  return sjisLines;
}

// A picture with a comment of about bytes of text, the lines in a fixed
// pseudo-random order. Written a piece at a time: what this process holds
// when it starts the viewer would count in the viewer's peak memory.
std::string WriteCommentFile(const mag_fixture::FixtureDir& dir, size_t bytes) {
  const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400));
  const std::string path = dir.path() + "/COMMENT.MAG";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  constexpr size_t kSignatureBytes = 8;  // the comment goes between it and the 1Ah
  std::fwrite(picture.data(), 1, kSignatureBytes, file);
  const std::vector<std::string> lines = CommentLines();
  uint32_t state = 20;
  for (size_t written = 0; written < bytes;) {
    state = state * 1664525u + 1013904223u;
    const std::string& line = lines[(state >> 16) % lines.size()];
    const size_t take = std::min(line.size(), bytes - written);
    std::fwrite(line.data(), 1, take, file);
    written += take;
  }
  std::fwrite(picture.data() + kSignatureBytes, 1, picture.size() - kSignatureBytes, file);
  return std::fclose(file) == 0 ? path : std::string();
}

struct Run {
  bool ok = false;
  size_t outputBytes = 0;
  long peakKilobytes = 0;
};

// One viewer process over the file, its standard output read through a pipe
// to the end; ESC ends it with status 1, as on DOS.
Run ViewOnce(const std::string& binary, const std::string& file) {
  Run run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::string program = binary, name = file;
  char* argv[] = {program.data(), name.data(), nullptr};
  std::vector<std::string> environment = {"ZEDEZO_DISPLAY=none"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("ZEDEZO_", 0) != 0) environment.emplace_back(*variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  const bool started = posix_spawn(&child, binary.c_str(), &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (started) {
    static char buffer[1 << 16];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) run.outputBytes += static_cast<size_t>(got);
    }
  }
  close(pipeEnds[0]);
  if (!started) return run;
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 1;
  run.peakKilobytes = usage.ru_maxrss;
  return run;
}

void BM_ViewerPrintsALongCommentToAPipe(benchmark::State& state) {
  const size_t commentBytes = static_cast<size_t>(state.range(0)) << 20;
  mag_fixture::FixtureDir dir;
  const std::string file = WriteCommentFile(dir, commentBytes);
  if (file.empty()) state.SkipWithError("cannot write the file");
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  long peakKilobytes = 0;
  for (auto _ : state) {
    const Run run = ViewOnce(binary, file);
    // The transcript is the comment in UTF-8: never much shorter.
    if (!run.ok || run.outputBytes < commentBytes) {
      state.SkipWithError("the viewer did not print the comment and end with status 1");
      break;
    }
    peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(commentBytes) * state.iterations());
  state.counters["peak_rss_mb"] = static_cast<double>(peakKilobytes) / 1024.0;
}
BENCHMARK(BM_ViewerPrintsALongCommentToAPipe)
    ->ArgName("comment_mb")
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
