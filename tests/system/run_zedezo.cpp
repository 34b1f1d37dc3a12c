/*
 * Starts the program in a child process with a fixed environment, collects what it writes, and
 * offers helpers that put expected text and files into comparable bytes. Standard output is
 * drained from a pipe until its end, then the child is reaped, and only then is standard error
 * read back. Output is kept as raw bytes, so expected text has to go through the Shift-JIS and CR
 * LF conversion before a comparison.
 */
#include "run_zedezo.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sjis.h"

namespace system_run {

Result RunZedezo(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
  const std::string binary = ZEDEZO_BINARY_DIR "/zedezo";
  std::vector<std::string> argumentTexts = {binary};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentTexts = {"ZEDEZO_DISPLAY=none", "ZEDEZO_STDOUT=sjis"};
  for (const auto& [name, value] : environment) environmentTexts.push_back(name + "=" + value);
  // A sanitizer build of the program takes the test run's sanitizer options.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environmentTexts.push_back(std::string(name) + "=" + value);
  }

  // These pointers borrow the strings' own storage, so both text vectors must be complete by here:
  // a later push_back could move the strings.
  std::vector<char*> argv, envp;
  for (std::string& text : argumentTexts) argv.push_back(text.data());
  argv.push_back(nullptr);
  for (std::string& text : environmentTexts) envp.push_back(text.data());
  envp.push_back(nullptr);

  // Standard error goes to a file, read once the program has ended, so
  // neither stream can fill while the other is read.
  char errorsPath[] = "/tmp/zedezo-errors-XXXXXX";
  const int errorsFile = mkstemp(errorsPath);
  if (errorsFile < 0) return {};
  unlink(errorsPath);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(errorsFile, STDERR_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(127);
    execve(binary.c_str(), argv.data(), envp.data());
    // 127 reports a failed chdir or execve. _exit skips the stdio buffers copied by fork, which
    // exit would flush a second time.
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the output.
  close(pipeEnds[1]);
  Result result;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, got);
  close(pipeEnds[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  if (WIFEXITED(waitStatus)) result.status = WEXITSTATUS(waitStatus);
  // The child's writes moved the shared file offset, so pread names its own position, starting at
  // 0.
  for (ssize_t got; (got = pread(errorsFile, buffer, sizeof buffer, static_cast<off_t>(result.errors.size()))) > 0;) {
    result.errors.append(buffer, got);
  }
  close(errorsFile);
  // Shown as before too: a sanitizer's report lands in the test's log.
  std::fputs(result.errors.c_str(), stderr);
  return result;
}

// Conversion comes first, then "a\n" becomes 61h 0Dh 0Ah. A CR already before the LF is kept,
// giving two.
std::string DosText(const std::string& utf8) {
  std::string text;
  for (const char c : std::string(Sjis(utf8.c_str()))) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<uint8_t> ReadBinary(const std::string& path) {
  const std::string bytes = ReadFile(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace system_run
