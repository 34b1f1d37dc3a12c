// Runs build/zedezo as a child process, headless, with a hang guard, and
// checks what it printed: the robustness tests run thousands of these, in
// parallel, over broken and hostile inputs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace viewer_process {

// A guard against hangs, not a time limit on the program: a run that ends
// normally takes a few milliseconds, even under the sanitizers.
constexpr std::chrono::seconds kHangGuard{10};

struct Run {
  bool hung = false;   // killed by the hang guard
  int status = -1;     // exit status; -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string output;  // standard output as the host's terminal would get it
  std::string errors;  // standard error
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// The viewer running as a child, for a test that acts on the files while it
// runs. The hang guard counts from the start.
class ViewerProcess {
 public:
  // Starts the viewer as RunViewer does.
  ViewerProcess(const std::string& directory, const std::vector<std::string>& arguments,
                const Environment& environment);
  ~ViewerProcess();
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Collects the output until the child ends (or is killed as hung) and
  // gives the run; call it once.
  Run Finish();

 private:
  std::chrono::steady_clock::time_point deadline_;
  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1, exitFd_ = -1;
};

// Runs the viewer in directory with the arguments after its name and only
// ZEDEZO_DISPLAY=none, the given variables and the sanitizers' settings in
// its environment. A sanitizer report ends the child with status 86, so it
// cannot pass for the viewer's own status 1.
Run RunViewer(const std::string& directory, const std::vector<std::string>& arguments,
              const Environment& environment);

// Why the run is not a clean end (status 0 or 1, at most one of the
// program's failure messages, no raw control byte on the terminal), or ""
// when it is.
std::string CheckCleanEnd(const Run& run);

// The program's failure messages found in a UTF-8 transcript, each counted
// by its fixed text, so a message with a number or a path in it counts too.
int FailureMessages(const std::string& transcript);
// Whether the transcript holds one failure message with this fixed text.
bool HasMessage(const std::string& transcript, const std::string& message);

// The first byte that would act on a terminal (a C0 control other than LF and
// TAB, DEL, or a C1 control in UTF-8), described, or "" when there is none.
std::string FirstTerminalControl(const std::string& bytes);

// Runs work(i) for i = 0 .. count-1 on a pool of one thread a processor.
void ForEachInParallel(size_t count, const std::function<void(size_t)>& work);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes the bytes as the file name in the directory; gives its path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  static void WriteTo(const std::string& path, const std::string& bytes);

 private:
  std::string path_;
};

// The bytes as readable text for a failure report: printable ASCII as it
// stands, everything else as \xHH, cut after limit bytes.
std::string Printable(const std::string& bytes, size_t limit = 400);

}  // namespace viewer_process
