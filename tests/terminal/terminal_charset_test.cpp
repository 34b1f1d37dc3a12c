// The viewer's output on a terminal that does not read UTF-8, whichever
// front-end writes it: the terminal's charset read from the locale or asked
// of the terminal where the locale names none, and never a C1 control byte.
// The viewer runs on a pseudo-terminal whose other end the test plays: it
// answers the queries as the terminal would and keeps every byte.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_output.h"
#include "mag_fixture.h"

namespace host::terminal {
namespace {

bool HoldsC1(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  });
}

// How the viewer meets the terminal: its own front-end there, or headless
// with the terminal on standard output, asked for (ZEDEZO_DISPLAY=none),
// because TERM says the terminal is dumb, or because no terminal input can
// be opened (standard input not one, and no controlling terminal).
enum class Route { kTerminal, kNone, kDumb, kNoInput };

// Runs the viewer with its session of the pseudo-terminal, or, for
// kNoInput, in a session of its own without a controlling terminal and
// with standard input from /dev/null. Only what the run needs is in its
// environment: no viewer preference of the runner's.
[[noreturn]] void RunViewer(const std::string& folder, const std::string& locale, Route route) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  const std::string viewer = std::string(ZEDEZO_BINARY_DIR) + "/zedezo";
  const std::string localeVariable = "LC_ALL=" + locale;
  std::vector<const char*> environment = {"PATH=/usr/bin:/bin", localeVariable.c_str(), "ZEDEZO_KEYS=HOME ESC ESC ESC"};
  environment.push_back(route == Route::kDumb ? "TERM=dumb" : "TERM=xterm");
  if (route == Route::kTerminal) environment.insert(environment.end(), {"ZEDEZO_DISPLAY=terminal", "ZEDEZO_TERMINAL=blocks"});
  if (route == Route::kNone) environment.push_back("ZEDEZO_DISPLAY=none");
  environment.push_back(nullptr);
  if (route == Route::kNoInput) {
    const pid_t viewerPid = fork();
    if (viewerPid > 0) {
      int status = 0;
      waitpid(viewerPid, &status, 0);
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 125);
    }
    if (viewerPid < 0 || setsid() < 0 || freopen("/dev/null", "r", stdin) == nullptr) _exit(125);
  }
  execle(viewer.c_str(), "zedezo", "LANDSCAP.MAG", static_cast<char*>(nullptr),
         const_cast<char* const*>(environment.data()));
  _exit(127);
}

// The viewer on a pseudo-terminal of 80 x 25 with this locale, the test
// answering as a terminal that reads UTF-8 (utf8Terminal) or one byte a
// cell: everything the viewer wrote to it.
std::string RunOnFakeTerminal(const std::string& folder, const std::string& locale, bool utf8Terminal,
                              Route route = Route::kTerminal) {
  int master = -1;
  winsize size{};
  size.ws_row = 25, size.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) RunViewer(folder, locale, route);
  std::string written, unanswered;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) break;
    char bytes[4096];
    const ssize_t count = read(master, bytes, sizeof bytes);
    if (count <= 0) break;
    written.append(bytes, static_cast<size_t>(count));
    unanswered.append(bytes, static_cast<size_t>(count));
    // Cursor reports: the é of row 3 took one cell or two; any other
    // report from column 2. Then the device attributes, as in order.
    std::string answers;
    for (size_t at; (at = unanswered.find_first_of('\x1b')) != std::string::npos;) {
      const std::string_view rest = std::string_view(unanswered).substr(at);
      if (rest.size() < 4) break;
      if (rest.starts_with("\x1b[6n")) {
        const size_t probe = written.rfind("\x1b[3;1H"), width = written.rfind("\x1b[2;1H");
        const bool utf8Probe = probe != std::string::npos && (width == std::string::npos || probe > width);
        answers += utf8Probe ? (utf8Terminal ? "\x1b[3;2R" : "\x1b[3;3R") : "\x1b[2;2R";
      } else if (rest.starts_with("\x1b[c")) {
        answers += "\x1b[?62c";
      }
      unanswered.erase(0, at + 1);
    }
    if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return written;
}

class FakeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LANDSCAP.MAG", "LANDSCAP.DOC"}) {
      std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir_.path() + "/" + name);
    }
  }
  mag_fixture::FixtureDir dir_;
};

TEST_F(FakeTerminalTest, ANonUtf8LocaleGetsNoC1ByteAndReadableText) {
  struct Row {
    const char* locale;
    bool utf8Terminal;
    std::string mustHold;  // the name line's 夕暮れ, as it reaches the terminal
    bool asked;            // the é went out to ask
  };
  const Row rows[] = {
      {"ja_JP.eucJP", false, "\xCD\xBC\xCA\xEB\xA4\xEC", false},
      {"C", false, "??????", true},
      {"POSIX", true, "夕暮れ", true},
      {"C.UTF-8", false, "夕暮れ", false},
      {"xx_YY.ISO-8859-1", false, "??????", false},
  };
  for (const Row& row : rows) {
    const std::string written = RunOnFakeTerminal(dir_.path(), row.locale, row.utf8Terminal);
    EXPECT_NE(written.find(row.mustHold), std::string::npos) << row.locale;
    EXPECT_EQ(written.find("\x1b[3;1H\xC3\xA9") != std::string::npos, row.asked) << row.locale;
    if (row.mustHold != "夕暮れ") {
      EXPECT_FALSE(HoldsC1(written)) << row.locale;
    }
  }
}

// Headless, the transcript on the terminal is in the locale's charset as
// well, and ASCII where the locale names none: headless asks the terminal
// nothing. A pipe or file gets the UTF-8 whatever the locale (the system
// tests read it).
TEST_F(FakeTerminalTest, HeadlessOutputToATerminalIsInItsCharset) {
  struct Row {
    const char* locale;
    Route route;
    std::string mustHold;  // the transcript's 夕暮れ
  };
  const Row rows[] = {
      {"ja_JP.eucJP", Route::kNone, "\xCD\xBC\xCA\xEB\xA4\xEC"},
      {"ja_JP.eucJP", Route::kDumb, "\xCD\xBC\xCA\xEB\xA4\xEC"},
      {"ja_JP.eucJP", Route::kNoInput, "\xCD\xBC\xCA\xEB\xA4\xEC"},
      {"C", Route::kNone, "??????"},
      {"POSIX", Route::kDumb, "??????"},
      {"C", Route::kNoInput, "??????"},
      {"xx_YY.ISO-8859-1", Route::kNone, "??????"},
      {"ja_JP.SJIS", Route::kNone, "\x97\x5B\x95\xE9\x82\xEA"},
      {"C.UTF-8", Route::kNone, "夕暮れ"},
  };
  for (const Row& row : rows) {
    const std::string written = RunOnFakeTerminal(dir_.path(), row.locale, true, row.route);
    EXPECT_NE(written.find(row.mustHold), std::string::npos) << row.locale << " " << static_cast<int>(row.route);
    // No query, and none of the screen: the transcript alone.
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << row.locale << " " << static_cast<int>(row.route);
    if (row.mustHold == "??????" || row.locale == std::string("ja_JP.eucJP")) {
      EXPECT_FALSE(HoldsC1(written)) << row.locale << " " << static_cast<int>(row.route);
    }
  }
}

TEST_F(FakeTerminalTest, APipeGetsTheUtf8WhateverTheLocale) {
  const auto transcript = [&](const char* locale) {
    return testing_host::CommandOutput("cd '" + dir_.path() + "' && env -i PATH=/usr/bin:/bin LC_ALL=" + locale +
                                       " ZEDEZO_DISPLAY=none 'ZEDEZO_KEYS=HOME ESC ESC ESC' '" + ZEDEZO_BINARY_DIR +
                                       "/zedezo' LANDSCAP.MAG");
  };
  const std::string utf8 = transcript("C.UTF-8");
  ASSERT_NE(utf8.find("夕暮れの山と湖"), std::string::npos) << utf8;
  for (const char* locale : {"ja_JP.eucJP", "C", "ja_JP.SJIS", "xx_YY.ISO-8859-1"}) EXPECT_EQ(transcript(locale), utf8) << locale;
}

}  // namespace
}  // namespace host::terminal
