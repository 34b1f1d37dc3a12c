// The viewer under tmux: a tmux server of the test's own runs it in a pane
// of a given size, in a directory of the test's own, with snapshots on;
// the test reads the pane's screen and state and sends it keys.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "command_output.h"
#include "mag_fixture.h"
#include "viewer_variables.h"

namespace tmux_test {

inline bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline std::string Output(const std::string& command) { return testing_host::CommandOutput(command); }

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* locale = std::getenv("LC_ALL");
    if (locale != nullptr) savedLocale_ = locale;
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    // The server and every pane take this process's environment: none of
    // the runner's viewer settings, and a UTF-8 locale, as a person's
    // terminal has, also on a machine that sets none (a test that wants
    // another locale names it in the viewer's variables).
    test_environment::ClearViewerVariables();
    setenv("LC_ALL", "C.UTF-8", 1);
    // A server of our own, so no other tmux is touched.
    socket_ = "zedezo-test-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : socket_) {
      if (c == '/') c = '-';  // parameterised tests have slashes in their names
    }
  }

  void TearDown() override {
    Tmux("kill-server");
    if (savedLocale_) {
      setenv("LC_ALL", savedLocale_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

  std::string Tmux(const std::string& arguments) { return Output("tmux -L " + socket_ + " " + arguments + " 2>&1"); }

  void WritePicture(const std::string& name, const std::string& comment) {
    mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
    picture.comment = comment;
    dir_.Write(name, mag_fixture::EncodeMag(picture));
  }

  // The command that runs the viewer from the test's directory with these
  // variables and arguments (words without quotes), and records its process id.
  std::string ViewerCommand(const std::string& variables, const std::string& arguments = "") const {
    return "sh -c 'echo $$ > viewer.pid; exec env ZEDEZO_DISPLAY=terminal ZEDEZO_SNAPSHOT=snap " + variables + " " +
           ZEDEZO_BINARY_DIR + "/zedezo " + arguments + "'";
  }

  // Runs the viewer in a pane of columns x rows; the shell around it
  // records the terminal's settings before and after, the viewer's process
  // id and its exit status, and stays.
  void Start(const std::string& variables = "", int columns = 80, int rows = 25, const std::string& arguments = "") {
    const std::string script = dir_.path() + "/run.sh";
    std::ofstream(script) << "cd '" << dir_.path() << "'\n"
                          << "stty -g > stty.before\n"
                          << ViewerCommand(variables, arguments) << "\n"
                          << "echo EXIT=$? > exit.status\n"
                          << "stty -g > stty.now && mv stty.now stty.after\n"
                          << "exec sleep 600\n";
    mkdir((dir_.path() + "/snap").c_str(), 0755);
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " -s viewer \"sh '" + script + "'\"");
    Tmux("set-option -t viewer status off");
  }

  std::string Screen() { return Tmux("capture-pane -p -t viewer"); }
  bool ScreenHas(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  std::string PaneFormat(const std::string& format) {
    std::string value = Tmux("display-message -p -t viewer '" + format + "'");
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  bool AlternateScreenOn() { return PaneFormat("#{alternate_on}") == "1"; }
  void SendKeys(const std::string& keys) { Tmux("send-keys -t viewer " + keys); }
  // Types a command line into the pane's shell and presses Return.
  void TypeLine(const std::string& line) {
    std::string quoted = "'";
    for (char c : line) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    Tmux("send-keys -t viewer -l " + quoted + "'");
    SendKeys("Enter");
  }
  pid_t ViewerPid() { return std::atoi(ReadFile(dir_.path() + "/viewer.pid").c_str()); }

  std::string ExitStatus() {
    WaitFor([&] { return Exists(dir_.path() + "/stty.after"); });
    return ReadFile(dir_.path() + "/exit.status");
  }

  // The terminal came back as it was: the same settings, the main screen,
  // the cursor shown, lines wrapping, the keypad in numeric mode.
  void ExpectTerminalGivenBack() {
    ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/stty.after"); }));
    EXPECT_EQ(ReadFile(dir_.path() + "/stty.after"), ReadFile(dir_.path() + "/stty.before"));
    EXPECT_EQ(PaneFormat("#{alternate_on} #{cursor_flag} #{wrap_flag} #{keypad_flag}"), "0 1 1 0");
  }

  mag_fixture::FixtureDir dir_;
  std::string socket_;
  std::optional<std::string> savedLocale_;  // the runner's LC_ALL, given back
};

}  // namespace tmux_test
