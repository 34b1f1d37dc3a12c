// The keypad in a real xterm under Xvfb with NumLock on. xterm sends the
// keypad's digits as plain digits then, even in application keypad mode,
// while its NumLock mode (1035) is set, as it is by default: the viewer
// turns that mode off and the keypad to application mode while it runs, so
// keypad 2 moves the file grid's cursor, and gives both back as they were.
// xterm itself reports the modes (DECRQM) before and after each run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tmux_test.h"
#include "viewer_variables.h"
#include "x_clients.h"

namespace {

using tmux_test::Exists;
using tmux_test::ReadFile;
using tmux_test::WaitFor;

// The answers to DECRQM for the NumLock mode and the keypad mode (66, set
// in application mode), 20 bytes in all.
constexpr char kAskModes[] = "\\033[?1035$p\\033[?66$p";

class XtermKeypadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xterm"}) {
      if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
        GTEST_SKIP() << tool << " is not installed";
      }
    }
    // Xvfb, the terminal and the viewers take this process's environment.
    test_environment::ClearViewerVariables();
    display_ = x_clients::StartXvfb("800x600x24", dir_.path(), &xvfb_);
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
  }

  void TearDown() override {
    x_clients::Stop(xterm_);
    x_clients::Stop(xvfb_);
  }

  void Key(const std::string& keys) {
    ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 100 100 key " + keys + " >/dev/null 2>&1").c_str()),
              0);
  }

  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }

  mag_fixture::FixtureDir dir_;
  pid_t xvfb_ = -1, xterm_ = -1;
  std::string display_;
};

TEST_F(XtermKeypadTest, KeypadMovesTheGridWithNumLockOnAndTheModesComeBack) {
  for (const char* name : {"A.MAG", "B.MAG", "C.MAG"}) {
    dir_.Write(name, mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16)));
  }
  // What keypad 2 does in the grid, headless.
  mkdir(Path("headless").c_str(), 0755);
  const std::string zedezo = std::string(ZEDEZO_BINARY_DIR) + "/zedezo";
  ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && ZEDEZO_DISPLAY=none ZEDEZO_SNAPSHOT=headless ZEDEZO_KEYS='/ KP2' '" +
                         zedezo + "' >/dev/null")
                            .c_str()),
            1 << 8);
  const std::string movedGrid = ReadFile(Path("headless/0003.txt"));
  ASSERT_FALSE(movedGrid.empty());

  // In xterm, twice: from its own NumLock mode (on), where the keys are
  // typed, and with that mode off beforehand, which must come back off.
  const std::string script = Path("run.sh");
  std::ofstream(script) << "cd '" << dir_.path() << "'\n"
                        << "stty -g > stty.before\n"
                        << "for mode in h l; do\n"
                        << "  stty raw -echo\n"
                        << "  printf '\\033[?1035'$mode'" << kAskModes << "'; head -c 20 > modes.$mode.before\n"
                        << "  stty \"$(cat stty.before)\"\n"
                        << "  if [ $mode = l ]; then keys=ZEDEZO_KEYS=ESC; else keys=; fi\n"
                        << "  env ZEDEZO_DISPLAY=terminal ZEDEZO_TERMINAL=blocks ZEDEZO_SNAPSHOT=snap.$mode "
                        << "ZEDEZO_TRACE=trace.$mode $keys '" << zedezo << "'\n"
                        << "  echo EXIT=$? > exit.$mode\n"
                        << "  stty -g > stty.after.$mode\n"
                        << "  stty raw -echo\n"
                        << "  printf '" << kAskModes << "'; head -c 20 > modes.now && mv modes.now modes.$mode.after\n"
                        << "done\n"
                        << "stty \"$(cat stty.before)\"\n"
                        << "exec sleep 600\n";
  mkdir(Path("snap.h").c_str(), 0755), mkdir(Path("snap.l").c_str(), 0755);
  xterm_ = x_clients::StartShell("DISPLAY=" + display_ + " " + x_clients::kUtf8Locale + " exec xterm -geometry 80x25+0+0 -e sh '" + script + "' >/dev/null 2>&1");

  ASSERT_TRUE(WaitFor([&] { return Exists(Path("snap.h/0001.png")); })) << ReadFile(Path("modes.h.before"));
  Key("Num_Lock slash");
  ASSERT_TRUE(WaitFor([&] { return Exists(Path("snap.h/0002.txt")); }));
  Key("KP_2");
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Path("snap.h/0003.txt")).size() == movedGrid.size(); }));
  EXPECT_TRUE(ReadFile(Path("snap.h/0003.txt")) == movedGrid) << "keypad 2 did not move the grid's cursor";
  Key("Escape Escape");
  ASSERT_TRUE(WaitFor([&] { return Exists(Path("modes.l.after")); })) << ReadFile(Path("exit.h"));

  // The key came as the keypad's 2 (PC-98 key code 4Bh), not the main 2.
  EXPECT_NE(ReadFile(Path("trace.h")).find("\"ev\":\"key\",\"chr\":\"32\",\"code\":\"4B\""), std::string::npos)
      << ReadFile(Path("trace.h"));
  // xterm's NumLock mode is on by default: the case where its keypad sends
  // plain digits.
  EXPECT_EQ(ReadFile(Path("modes.h.before")), "\x1b[?1035;1$y\x1b[?66;2$y");
  EXPECT_EQ(ReadFile(Path("modes.l.before")), "\x1b[?1035;2$y\x1b[?66;2$y");
  for (const char* mode : {"h", "l"}) {
    EXPECT_EQ(ReadFile(Path(std::string("exit.") + mode)), "EXIT=1\n") << mode;
    EXPECT_EQ(ReadFile(Path(std::string("stty.after.") + mode)), ReadFile(Path("stty.before"))) << mode;
    EXPECT_EQ(ReadFile(Path(std::string("modes.") + mode + ".after")), ReadFile(Path(std::string("modes.") + mode + ".before")))
        << mode;
  }
}

}  // namespace
