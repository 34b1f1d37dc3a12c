#include "viewer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace viewer_process {
namespace {

// The fixed part of every failure message the program prints, before or
// around its %s, %u or %d, as the UTF-8 transcript shows it.
const char* const kFailureMessages[] = {
    "がオープン出来ませんでした.",                // the image file cannot be opened
    "知らないデータ形式です.",                    // a signature byte differs
    "ヘッダの読み込みに失敗しました.",            // the header read failed
    "256色データには対応していません.",           // 256-colour data
    "バイトのメモリが確保出来ません.",            // a loader buffer
    "読み込み出来ません",                         // a data read failed
    "メモリが破壊されています.",                  // the memory arena chain
    "] が見つかりません.",                        // nothing matches the pattern
    "ファイルネーム用メモリの確保に失敗しました.",  // file list storage
    "Error! in FileList::SetPos",                 // file list position
    "テキスト用メモリリストを作れませんでした.",  // string list, line 0 node
    "テキスト１行目の確保に失敗しました.",        // string list, line 0 text
    "リスト文字列挿入エラー pos = ",              // string list insert position
    "文字列リストの確保に失敗しました.",          // string list node
    "文字列領域の確保に失敗しました.",            // string list text
    "リスト文字列表示エラー pos = ",              // string list page position
};

// Output beyond this is dropped: a runaway printer is caught by the hang
// guard, and the report needs only the beginning.
constexpr size_t kOutputKept = 1 << 20;

// The sanitizers' settings for the child: the parent's own (so leak checking
// follows the test run's choice), then a status of their own.
std::string SanitizerOptions(const char* name, const char* own) {
  const char* inherited = std::getenv(name);
  std::string options = inherited ? std::string(inherited) + ":" : std::string();
  return std::string(name) + "=" + options + own;
}

void Append(std::string& kept, const char* bytes, size_t count) {
  if (kept.size() < kOutputKept) kept.append(bytes, std::min(count, kOutputKept - kept.size()));
}

// Reads both pipes until they close and the child has ended (its pidfd turns
// readable), or until the deadline; false on the deadline. A child that
// closes its output and runs on is caught as well as one that keeps writing.
bool DrainUntil(int outFd, int errFd, int exitFd, std::chrono::steady_clock::time_point deadline, Run& run) {
  pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {exitFd, POLLIN, 0}};
  std::string* sinks[2] = {&run.output, &run.errors};
  char buffer[8192];
  while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) continue;  // EINTR
    if (fds[2].revents != 0) fds[2].fd = -1;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        Append(*sinks[i], buffer, static_cast<size_t>(got));
      } else {
        fds[i].fd = -1;
      }
    }
  }
  return true;
}

size_t Occurrences(const std::string& text, const std::string& fragment) {
  size_t found = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + fragment.size())) {
    ++found;
  }
  return found;
}

}  // namespace

ViewerProcess::ViewerProcess(const std::string& directory, const std::vector<std::string>& arguments,
                             const Environment& environment)
    : deadline_(std::chrono::steady_clock::now() + kHangGuard) {
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  std::vector<std::string> argumentTexts = {binary};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = {
      "ZEDEZO_DISPLAY=none",
      SanitizerOptions("ASAN_OPTIONS", "exitcode=86"),
      SanitizerOptions("UBSAN_OPTIONS", "exitcode=86:print_stacktrace=1"),
  };
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);

  std::vector<char*> argv, envp;
  for (std::string& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (std::string& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Close-on-exec, so that children started by other threads do not hold
  // this child's pipes open and delay their end of file; the spawn's own
  // dup2 gives the child its copies.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (spawned != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + binary);
  }
  // Where pidfds are missing (Linux before 5.3) the guard covers the output
  // only and the wait in Finish blocks.
  exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ViewerProcess::~ViewerProcess() {
  if (pid_ > 0) Finish();
  for (int fd : {outFd_, errFd_}) {
    if (fd >= 0) close(fd);
  }
}

Run ViewerProcess::Finish() {
  Run run;
  if (!DrainUntil(outFd_, errFd_, exitFd_, deadline_, run)) {
    run.hung = true;
    kill(pid_, SIGKILL);
  }
  close(outFd_);
  close(errFd_);
  outFd_ = errFd_ = -1;
  if (exitFd_ >= 0) close(exitFd_);
  exitFd_ = -1;
  int waitStatus = 0;
  while (waitpid(pid_, &waitStatus, 0) < 0) {
  }
  pid_ = -1;
  if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus) && !run.hung) run.signal = WTERMSIG(waitStatus);
  return run;
}

Run RunViewer(const std::string& directory, const std::vector<std::string>& arguments,
              const Environment& environment) {
  return ViewerProcess(directory, arguments, environment).Finish();
}

int FailureMessages(const std::string& transcript) {
  size_t found = 0;
  for (const char* message : kFailureMessages) found += Occurrences(transcript, message);
  return static_cast<int>(found);
}

bool HasMessage(const std::string& transcript, const std::string& message) {
  return Occurrences(transcript, message) == 1 && FailureMessages(transcript) == 1;
}

std::string FirstTerminalControl(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    const bool c0 = byte < 0x20 && byte != '\n' && byte != '\t';
    const bool c1 = byte == 0xC2 && i + 1 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) >= 0x80 &&
                    static_cast<uint8_t>(bytes[i + 1]) <= 0x9F;
    if (c0 || byte == 0x7F || c1) {
      char where[64];
      std::snprintf(where, sizeof where, "raw control byte %02Xh at %zu", c1 ? bytes[i + 1] & 0xFF : byte, i);
      return where;
    }
  }
  return "";
}

std::string CheckCleanEnd(const Run& run) {
  if (run.hung) return "hung: still running after the hang guard";
  if (run.signal != 0) return "killed by signal " + std::to_string(run.signal);
  if (run.status == 86) return "sanitizer report";
  if (run.status != 0 && run.status != 1) return "exit status " + std::to_string(run.status);
  if (const int messages = FailureMessages(run.output); messages > 1) {
    return std::to_string(messages) + " failure messages";
  }
  if (const std::string control = FirstTerminalControl(run.output); !control.empty()) {
    return "standard output: " + control;
  }
  if (const std::string control = FirstTerminalControl(run.errors); !control.empty()) {
    return "standard error: " + control;
  }
  return "";
}

void ForEachInParallel(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
    });
  }
  for (std::thread& worker : pool) worker.join();
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zedezo-robust-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken the permissions away; give them back to remove it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored)) {
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = path_ + "/" + name;
  WriteTo(file, bytes);
  return file;
}

void ScratchDir::WriteTo(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Printable(const std::string& bytes, size_t limit) {
  std::string text;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  if (bytes.size() > limit) text += "...";
  return text;
}

}  // namespace viewer_process
