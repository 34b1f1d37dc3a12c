// The terminal front-end under tmux: the picture and the name line show,
// keys answer, and the terminal is given back as it was however the
// program ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "mag_fixture.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  pclose(pipe);
  return out;
}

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
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    // A server of our own, so no other tmux is touched.
    socket_ = "zedezo-test-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  void TearDown() override { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) { return Output("tmux -L " + socket_ + " " + arguments + " 2>&1"); }

  void WritePicture(const std::string& name, const std::string& comment) {
    mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
    picture.comment = comment;
    dir_.Write(name, mag_fixture::EncodeMag(picture));
  }

  // Runs the viewer in an 80 x 25 pane; the shell around it records the
  // terminal's settings before and after, the viewer's process id and its
  // exit status, and stays.
  void Start(const std::string& variables = "") {
    const std::string script = dir_.path() + "/run.sh";
    std::ofstream(script) << "cd '" << dir_.path() << "'\n"
                          << "stty -g > stty.before\n"
                          << "sh -c 'echo $$ > viewer.pid; exec env ZEDEZO_DISPLAY=terminal ZEDEZO_SNAPSHOT=snap "
                          << variables << " " << ZEDEZO_BINARY_DIR << "/zedezo'\n"
                          << "echo EXIT=$? > exit.status\n"
                          << "stty -g > stty.now && mv stty.now stty.after\n"
                          << "exec sleep 600\n";
    mkdir((dir_.path() + "/snap").c_str(), 0755);
    Tmux("-f /dev/null new-session -d -x 80 -y 25 -s viewer \"sh '" + script + "'\"");
    Tmux("set-option -t viewer status off");
  }

  std::string Screen() { return Tmux("capture-pane -p -t viewer"); }
  bool ScreenHas(const std::string& text) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; });
  }
  bool AlternateScreenOn() { return Tmux("display-message -p -t viewer '#{alternate_on}'") == "1\n"; }
  void SendKeys(const std::string& keys) { Tmux("send-keys -t viewer " + keys); }

  std::string ExitStatus() {
    WaitFor([&] { return Exists(dir_.path() + "/stty.after"); });
    return ReadFile(dir_.path() + "/exit.status");
  }

  // The terminal came back as it was: the same settings, the main screen.
  void ExpectTerminalGivenBack() {
    ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/stty.after"); }));
    EXPECT_EQ(ReadFile(dir_.path() + "/stty.after"), ReadFile(dir_.path() + "/stty.before"));
    EXPECT_FALSE(AlternateScreenOn());
  }

  mag_fixture::FixtureDir dir_;
  std::string socket_;
};

TEST_F(TmuxTest, ShowsTheNameLineAndAnswersKeys) {
  WritePicture("PIC.MAG", "terminal test");
  Start("ZEDEZO_TERMINAL=blocks");
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  EXPECT_TRUE(ScreenHas("terminal test")) << Screen();
  EXPECT_TRUE(AlternateScreenOn());
  // The picture is drawn in half blocks around the text.
  EXPECT_NE(Screen().find("\u2580"), std::string::npos);

  SendKeys("IC");  // Insert: half brightness, and the next key wait
  EXPECT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0002.png"); }));
  SendKeys("Escape");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  ExpectTerminalGivenBack();
  // The transcript follows once the terminal is back.
  EXPECT_TRUE(ScreenHas("PIC.MAG")) << Screen();
}

TEST_F(TmuxTest, DetectionFallsBackToBlocksAndCommentControlsStayVisible) {
  // A comment that would set the terminal's title if its bytes reached it.
  WritePicture("PIC.MAG", "evil \x1b]2;owned\x07 end");
  Start();
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  EXPECT_TRUE(ScreenHas("end")) << Screen();
  EXPECT_NE(Screen().find("\u2580"), std::string::npos);  // tmux has no graphics: half blocks
  SendKeys("Escape");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  ExpectTerminalGivenBack();
  EXPECT_TRUE(ScreenHas("\u241B")) << Screen();  // the transcript shows the ESC as a picture
  EXPECT_EQ(Tmux("display-message -p -t viewer '#{pane_title}'").find("owned"), std::string::npos);
}

TEST_F(TmuxTest, RedrawsForTheNewSizeOnResize) {
  WritePicture("PIC.MAG", "resize");
  Start("ZEDEZO_TERMINAL=blocks");
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  EXPECT_EQ(Screen().find("PIC.MAG"), 0u);
  // 120 x 30 cells take a picture of 96 x 30 half-block cells from column
  // 12, and the 80 text columns centred on it, from column 20.
  Tmux("resize-window -t viewer -x 120 -y 30");
  std::string want(12, ' ');
  for (int i = 0; i < 8; ++i) want += "\u2580";
  want += "PIC.MAG  : resize";
  EXPECT_TRUE(WaitFor([&] { return Screen().starts_with(want); })) << Screen();
  SendKeys("Escape");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
}

TEST_F(TmuxTest, GivenBackAfterAFailureExit) {
  WritePicture("A.MAG", "good");
  // The second file in directory order is no MAG file: the program fails
  // when Return steps to it, with the terminal taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dir_.Write("B.MAG", std::vector<uint8_t>{'N', 'O', 'T', ' ', 'M', 'A', 'G'});
  Start();
  ASSERT_TRUE(ScreenHas("A.MAG")) << Screen();
  SendKeys("Enter");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  ExpectTerminalGivenBack();
  EXPECT_TRUE(ScreenHas("B.MAG")) << Screen();  // the message about it is readable
}

TEST_F(TmuxTest, GivenBackAfterSigterm) {
  WritePicture("PIC.MAG", "term");
  Start();
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  const pid_t viewer = std::atoi(ReadFile(dir_.path() + "/viewer.pid").c_str());
  ASSERT_GT(viewer, 0);
  ASSERT_EQ(kill(viewer, SIGTERM), 0);
  EXPECT_EQ(ExitStatus(), "EXIT=143\n");
  ExpectTerminalGivenBack();
}

TEST_F(TmuxTest, CtrlCEndsTheProgramAndGivesTheTerminalBack) {
  WritePicture("PIC.MAG", "interrupt");
  Start();
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  SendKeys("C-c");
  EXPECT_EQ(ExitStatus(), "EXIT=130\n");
  ExpectTerminalGivenBack();
}

}  // namespace
