// Real X clients for the terminal tests: an Xvfb server of the test's own,
// on a display number it picks itself, and programs started beside it, each
// in a process group of its own and ended with the test.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tmux_test.h"

namespace x_clients {

// A terminal emulator reads what it is sent as UTF-8 only in a UTF-8
// locale, as a person's desktop has; a machine without one (no LANG) still
// has C.UTF-8.
inline constexpr char kUtf8Locale[] = "LC_ALL=C.UTF-8";

// Runs the shell command in a process group of its own: its pid.
inline pid_t StartShell(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Starts Xvfb with one screen of that size ("1920x1200x24"), which writes
// the display number it chose into a file in folder: the display's name
// (":7"), or "" when the server did not say one. It does not reset when its
// last client leaves, so the next one finds it answering.
inline std::string StartXvfb(const std::string& screen, const std::string& folder, pid_t* pid) {
  const std::string numberFile = folder + "/xvfb.display";
  *pid = StartShell("exec Xvfb -displayfd 1 -screen 0 " + screen + " -nolisten tcp -noreset > '" + numberFile +
                    "' 2>/dev/null");
  const auto said = [&] { return tmux_test::ReadFile(numberFile).find('\n') != std::string::npos; };
  if (!tmux_test::WaitFor(said)) return "";
  const std::string number = tmux_test::ReadFile(numberFile);
  return ":" + number.substr(0, number.find('\n'));
}

}  // namespace x_clients
