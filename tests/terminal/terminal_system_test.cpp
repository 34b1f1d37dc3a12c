// The terminal front-end under tmux: the picture and the name line show,
// keys answer, and the terminal is given back as it was however the
// program ends.
#include <signal.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "maki_fixture.h"
#include "tmux_test.h"

namespace {

using tmux_test::Exists;
using tmux_test::ReadFile;
using tmux_test::TmuxTest;
using tmux_test::WaitFor;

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
  // Nor did the detection's own queries reach the title.
  EXPECT_EQ(PaneFormat("#{pane_title}").find("Gi="), std::string::npos) << PaneFormat("#{pane_title}");
}

TEST_F(TmuxTest, ADumbTerminalGetsThePrintedLinesAndAMessage) {
  WritePicture("PIC.MAG", "dumb terminal");
  // Chosen by itself, the viewer goes on without the screen; asked for the
  // terminal, it refuses.
  Start("ZEDEZO_DISPLAY=auto DISPLAY= WAYLAND_DISPLAY= TERM=dumb");
  EXPECT_TRUE(ScreenHas("zedezo: TERM=dumb: the terminal cannot show the screen")) << Screen();
  EXPECT_TRUE(ScreenHas("PIC.MAG  : dumb terminal")) << Screen();
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  EXPECT_EQ(Screen().find("\u2580"), std::string::npos) << Screen();
  ExpectTerminalGivenBack();
}

TEST_F(TmuxTest, AskedForTheTerminalADumbOneIsRefused) {
  WritePicture("PIC.MAG", "dumb terminal");
  Start("TERM=dumb");
  EXPECT_TRUE(ScreenHas("zedezo: TERM=dumb: the terminal cannot show the screen")) << Screen();
  EXPECT_EQ(ExitStatus(), "EXIT=2\n");
}

TEST_F(TmuxTest, RedrawsForTheNewSizeOnResize) {
  WritePicture("PIC.MAG", "resize");
  Start("ZEDEZO_TERMINAL=blocks");
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  EXPECT_EQ(Screen().find("PIC.MAG"), 0u);
  // 120 x 30 cells take a picture of the text's 80 x 25 cells, centred:
  // from column 20 of row 2, the rows above it blank.
  Tmux("resize-window -t viewer -x 120 -y 30");
  const std::string want = "\n\n" + std::string(20, ' ') + "PIC.MAG  : resize";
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
  const pid_t viewer = ViewerPid();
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

// Every signal whose default action ends the process gives the terminal
// back first, and the process still ends by that signal; in block mode no
// kitty sequence reaches the terminal (tmux would take one as the title).
class SignalTest : public TmuxTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalTest, GivesTheTerminalBackAndEndsByTheSignal) {
  const int signalNumber = GetParam();
  WritePicture("PIC.MAG", "signal");
  Start("ZEDEZO_TERMINAL=blocks");
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  const std::string title = PaneFormat("#{pane_title}");
  ASSERT_GT(ViewerPid(), 0);
  ASSERT_EQ(kill(ViewerPid(), signalNumber), 0);
  EXPECT_EQ(ExitStatus(), "EXIT=" + std::to_string(128 + signalNumber) + "\n");
  ExpectTerminalGivenBack();
  EXPECT_EQ(PaneFormat("#{pane_title}"), title);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SignalTest, ::testing::Values(SIGUSR1, SIGALRM, SIGPIPE, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(TmuxTest, CtrlZStopsWithTheTerminalGivenBackAndFgTakesItAgain) {
  WritePicture("PIC.MAG", "suspend");
  // An interactive shell with job control, as a person would have.
  mkdir((dir_.path() + "/snap").c_str(), 0755);
  Tmux("-f /dev/null new-session -d -x 80 -y 25 -s viewer \"env PS1='$ ' bash --norc --noprofile -i\"");
  Tmux("set-option -t viewer status off");
  TypeLine("cd '" + dir_.path() + "' && stty -g > stty.before");
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/stty.before"); }));
  TypeLine(ViewerCommand("ZEDEZO_TERMINAL=blocks"));
  ASSERT_TRUE(ScreenHas("PIC.MAG  : suspend")) << Screen();
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0001.png"); }));

  SendKeys("C-z");
  ASSERT_TRUE(ScreenHas("Stopped")) << Screen();
  EXPECT_FALSE(AlternateScreenOn());
  TypeLine("stty -g > stty.stopped");
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/stty.stopped") && !ReadFile(dir_.path() + "/stty.stopped").empty(); }));
  EXPECT_EQ(ReadFile(dir_.path() + "/stty.stopped"), ReadFile(dir_.path() + "/stty.before"));

  TypeLine("fg");
  // Taken again and drawn anew; a key counts at once, without Return.
  EXPECT_TRUE(WaitFor([&] { return AlternateScreenOn() && Screen().find("PIC.MAG  : suspend") != std::string::npos; }))
      << Screen();
  SendKeys("IC");
  EXPECT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0002.png"); })) << Screen();
  SendKeys("Escape");
  EXPECT_TRUE(WaitFor([&] { return !AlternateScreenOn(); }));
  TypeLine("echo EXIT=$? > exit.status; stty -g > stty.now && mv stty.now stty.after");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n") << Screen();
  ExpectTerminalGivenBack();
}

TEST_F(TmuxTest, CtrlZWithoutJobControlCarriesOn) {
  // Started by a shell without job control, nobody could continue the
  // viewer: the stop does not happen and the viewer keeps the terminal.
  WritePicture("PIC.MAG", "no job control");
  Start("ZEDEZO_TERMINAL=blocks");
  ASSERT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  SendKeys("C-z");
  EXPECT_TRUE(ScreenHas("PIC.MAG  : no job control")) << Screen();
  SendKeys("IC");
  EXPECT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0002.png"); })) << Screen();
  EXPECT_TRUE(AlternateScreenOn());
  SendKeys("Escape");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  ExpectTerminalGivenBack();
}

TEST_F(TmuxTest, ExactDosBytesAreRefusedOnATerminal) {
  // Headless, with standard output the pane: the comment's title sequence
  // must not reach it.
  WritePicture("PIC.MAG", "evil \x1b]2;owned\x07 end");
  Start("ZEDEZO_DISPLAY=none ZEDEZO_STDOUT=sjis");
  EXPECT_EQ(ExitStatus(), "EXIT=1\n");
  EXPECT_TRUE(ScreenHas("ZEDEZO_STDOUT=sjis")) << Screen();
  EXPECT_TRUE(ScreenHas("PIC.MAG")) << Screen();
  EXPECT_TRUE(ScreenHas("\u241B")) << Screen();
  EXPECT_EQ(PaneFormat("#{pane_title}").find("owned"), std::string::npos);
}

// Ended by a polite signal while it waits, the viewer gives the terminal
// back, the lines the program printed follow on the main screen, and the
// process ends by the signal. The waits: a key wait over a picture, and the
// last slide's hold after a refused file, whose message is drawn before
// the hold, not after it.
struct WaitingCase {
  const char* wait;
  int signalNumber;
};

void PrintTo(const WaitingCase& c, std::ostream* out) { *out << c.wait << " wait, SIG" << sigabbrev_np(c.signalNumber); }

class SignalWhileWaitingTest : public TmuxTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(SignalWhileWaitingTest, KeepsThePrintedLinesAndEndsByTheSignal) {
  const WaitingCase& c = GetParam();
  const bool hold = std::string(c.wait) == "hold";
  std::string line;
  if (hold) {
    dir_.Write("TEST.MKI", maki_fixture::EncodeMaki(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kA));
    line = "TEST.MKI  : 知らないデータ形式です.";
    Start("ZEDEZO_TERMINAL=blocks ZEDEZO_SLIDESHOW=600", 80, 25, "TEST.MKI");
  } else {
    WritePicture("PIC.MAG", "printed");
    line = "PIC.MAG  : printed";
    Start("ZEDEZO_TERMINAL=blocks");
  }
  // Drawn in the viewer's own screen, while it still runs.
  ASSERT_TRUE(WaitFor([&] { return AlternateScreenOn() && Screen().find(line) != std::string::npos; })) << Screen();
  EXPECT_FALSE(Exists(dir_.path() + "/exit.status"));
  if (!hold) {
    ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0001.png"); }));
  }
  ASSERT_GT(ViewerPid(), 0);
  ASSERT_EQ(kill(ViewerPid(), c.signalNumber), 0);
  EXPECT_EQ(ExitStatus(), "EXIT=" + std::to_string(128 + c.signalNumber) + "\n");
  ExpectTerminalGivenBack();
  EXPECT_TRUE(ScreenHas(line)) << Screen();
}

INSTANTIATE_TEST_SUITE_P(PoliteSignals, SignalWhileWaitingTest,
                         ::testing::Values(WaitingCase{"key", SIGTERM}, WaitingCase{"key", SIGHUP},
                                           WaitingCase{"key", SIGINT}, WaitingCase{"hold", SIGTERM},
                                           WaitingCase{"hold", SIGHUP}, WaitingCase{"hold", SIGINT},
                                           WaitingCase{"key", SIGQUIT}),
                         [](const ::testing::TestParamInfo<WaitingCase>& info) {
                           return std::string(info.param.wait) + "_" + sigabbrev_np(info.param.signalNumber);
                         });

}  // namespace
