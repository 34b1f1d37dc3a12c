// The window under Xvfb: what it shows equals the headless snapshot of the
// same state, real keys reach the program, hotkeys do not, and closing the
// window ends the program.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "command_output.h"
#include "mag_fixture.h"
#include "maki_fixture.h"
#include "viewer_variables.h"
#include "window_close.h"

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Polls condition every 20 ms for at most timeout; true once it holds.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Starts a program with exactly this environment (and the sanitizers'
// options of the test run, so a sanitizer build checks as the run asks), in
// directory, its standard output and error to files.
pid_t Spawn(const std::vector<std::string>& arguments, const Environment& environment, const std::string& directory,
            const std::string& outputPath) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((outputPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0), dup2(out, 1), dup2(err, 2);
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* options = std::getenv(sanitizer)) variables.push_back(std::string(sanitizer) + "=" + options);
    }
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (std::string& variable : variables) envp.push_back(variable.data());
    argv.push_back(nullptr), envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// The exit status once the process has ended within the time, else -1.
int WaitExit(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!ended) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class XvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import", "compare", "convert"}) {
      if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // Xvfb picks a display number nobody uses and writes it to its standard
    // output once it accepts clients. The screen is the window's size at
    // scale 1, so the screenshot of the root window is the window. It does
    // not reset when a viewer leaves, so the next one finds it answering.
    const std::string numberFile = dir_.path() + "/xvfb.display";
    xvfb_ = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x400x24", "-nolisten", "tcp", "-noreset"}, {},
                  dir_.path(), numberFile);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(numberFile).find('\n') != std::string::npos; }, std::chrono::seconds(10)))
        << ReadFile(numberFile + ".err");
    display_ = ":" + ReadFile(numberFile).substr(0, ReadFile(numberFile).find('\n'));
  }

  void TearDown() override {
    if (viewer_ > 0 && waitpid(viewer_, nullptr, WNOHANG) == 0) {
      kill(viewer_, SIGKILL);
      waitpid(viewer_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  std::string Zedezo() const { return std::string(ZEDEZO_BINARY_DIR) + "/zedezo"; }

  void WritePicture() {
    mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
    picture.comment = "window test";
    dir_.Write("PIC.MAG", mag_fixture::EncodeMag(picture));
  }

  // Runs the viewer headless with the key script and gives its snapshot folder.
  std::string HeadlessSnapshots(const std::string& keys, const std::vector<std::string>& arguments = {}) {
    const std::string snapshots = dir_.path() + "/headless";
    mkdir(snapshots.c_str(), 0755);
    std::vector<std::string> command = {Zedezo()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(command, {{"ZEDEZO_DISPLAY", "none"}, {"ZEDEZO_KEYS", keys}, {"ZEDEZO_SNAPSHOT", snapshots}},
                            dir_.path(), dir_.path() + "/headless.out");
    EXPECT_EQ(WaitExit(pid), 1);
    return snapshots;
  }

  // Starts the viewer in a window, in the test's directory unless another
  // is given, and through runner (such as setpriv) when one is given.
  void StartWindow(const Environment& more = {}, const std::vector<std::string>& arguments = {},
                   const std::string& directory = "", const std::vector<std::string>& runner = {}) {
    windowSnapshots_ = dir_.path() + "/window";
    mkdir(windowSnapshots_.c_str(), 0755);
    Environment environment = {{"DISPLAY", display_},
                               {"ZEDEZO_DISPLAY", "window"},
                               {"ZEDEZO_SCALE", "1"},
                               {"ZEDEZO_SNAPSHOT", windowSnapshots_},
                               {"ZEDEZO_TRACE", dir_.path() + "/trace.jsonl"},
                               {"PATH", "/usr/bin:/bin"}};
    // A variable given again takes the new value.
    for (const auto& [name, value] : more) {
      auto same = std::find_if(environment.begin(), environment.end(),
                               [&](const auto& set) { return set.first == name; });
      if (same != environment.end()) {
        same->second = value;
      } else {
        environment.emplace_back(name, value);
      }
    }
    std::vector<std::string> command = runner;
    command.push_back(Zedezo());
    command.insert(command.end(), arguments.begin(), arguments.end());
    viewer_ = Spawn(command, environment, directory.empty() ? dir_.path() : directory, dir_.path() + "/window.out");
  }

  bool ViewerRuns() const { return waitpid(viewer_, nullptr, WNOHANG) == 0; }

  std::string Title() {
    const std::vector<std::string> titles = WindowTitles(display_);
    return titles.size() == 1 ? titles[0] : "";
  }

  int Run(const std::string& command) {
    return std::system(("DISPLAY=" + display_ + " " + command + " >/dev/null 2>&1").c_str());
  }

  // Pixels that differ between the screen and a PNG, or -1 when they cannot
  // be compared.
  long DifferenceFromScreen(const std::string& png) {
    const std::string shot = dir_.path() + "/screen.png";
    if (Run("import -window root " + shot) != 0) return -1;
    FILE* pipe = popen(("compare -metric AE " + shot + " " + png + " null: 2>&1").c_str(), "r");
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, pipe) != nullptr;
    pclose(pipe);
    return read ? std::atol(text) : -1;
  }

  bool ScreenShows(const std::string& png) {
    return WaitFor([&] { return DifferenceFromScreen(png) == 0; }, std::chrono::seconds(10));
  }

  // Sends a key through the X server's test extension, as a keyboard would.
  void Press(const std::string& keys) { ASSERT_EQ(Run("xdotool mousemove 320 200 key " + keys), 0); }

  mag_fixture::FixtureDir dir_;
  std::string display_;
  std::string windowSnapshots_;
  pid_t xvfb_ = -1;
  pid_t viewer_ = -1;
};

// True when something accepts connections on the local X display number,
// at its socket file or at the abstract socket of the same name.
bool XDisplayAnswers(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  for (const bool abstract : {false, true}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 1, "%s", path.c_str());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    if (answered) return true;
  }
  return false;
}

// A local display number where no server runs, as after the display a
// session named has gone away.
std::string DeadDisplay() {
  for (int number = 700 + getpid() % 200;; ++number) {
    if (!XDisplayAnswers(number)) return ":" + std::to_string(number);
  }
}

class NoDisplayTest : public ::testing::Test {
 protected:
  // The tmux server and its pane take this process's environment.
  void SetUp() override { test_environment::ClearViewerVariables(); }
  std::string Zedezo() const { return std::string(ZEDEZO_BINARY_DIR) + "/zedezo"; }
  mag_fixture::FixtureDir dir_;
};

// Without a display that answers, no invisible window is opened: a window
// asked for by name ends the run with status 2 and the reason; auto mode
// says why and goes on without a window (headless here, as standard output
// is a file).
TEST_F(NoDisplayTest, NoWindowWithoutADisplayThatAnswers) {
  dir_.Write("PIC.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16)));
  struct Row {
    const char* what;
    Environment environment;
    int status;
    const char* message;
  };
  const std::string dead = DeadDisplay();
  const Row rows[] = {
      {"window, dead display", {{"DISPLAY", dead}, {"ZEDEZO_DISPLAY", "window"}}, 2, "does not answer"},
      {"window, no display", {{"ZEDEZO_DISPLAY", "window"}}, 2, "cannot open a window"},
      {"window, offscreen driver asked for",
       {{"DISPLAY", dead}, {"SDL_VIDEODRIVER", "offscreen"}, {"ZEDEZO_DISPLAY", "window"}},
       2,
       "does not answer"},
      {"auto, dead display", {{"DISPLAY", dead}, {"ZEDEZO_KEYS", "ESC"}}, 1, "no window"},
  };
  for (const Row& row : rows) {
    const std::string out = dir_.path() + "/run.out";
    const pid_t pid = Spawn({Zedezo()}, row.environment, dir_.path(), out);
    EXPECT_EQ(WaitExit(pid), row.status) << row.what;
    EXPECT_NE(ReadFile(out + ".err").find(row.message), std::string::npos)
        << row.what << ": " << ReadFile(out + ".err");
    if (row.status == 1) {
      EXPECT_NE(ReadFile(out).find("PIC.MAG"), std::string::npos) << row.what;
    }
  }
}

std::string Output(const std::string& command) { return testing_host::CommandOutput(command); }

// In auto mode a dead display leaves the viewer to the terminal it runs in.
TEST_F(NoDisplayTest, AutoModeFallsBackToTheTerminal) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  // A tmux server of our own, so no other is touched.
  const std::string tmux = "tmux -L zedezo-window-test-" + std::to_string(getpid()) + " ";
  dir_.Write("PIC.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400)));
  mkdir((dir_.path() + "/snap").c_str(), 0755);
  const std::string script = dir_.path() + "/run.sh";
  std::ofstream(script) << "cd '" << dir_.path() << "'\n"
                        << "env DISPLAY=" << DeadDisplay() << " ZEDEZO_TERMINAL=blocks ZEDEZO_SNAPSHOT=snap "
                        << Zedezo() << " 2> err\n"
                        << "echo EXIT=$? > exit.status\n"
                        << "exec sleep 600\n";
  // The whole 80 x 25 for the pane (no status line), as a terminal has it.
  Output(tmux + "-f /dev/null new-session -d -x 80 -y 25 -s viewer \"sh '" + script + "'\" \\; " +
         "set-option -t viewer status off 2>&1");
  // The first key wait: the snapshot is written, then the terminal drawn,
  // the name line and the picture each in its own turn.
  std::string screen;
  const bool shown = WaitFor([&] {
    screen = Output(tmux + "capture-pane -p -t viewer 2>&1");
    return Exists(dir_.path() + "/snap/0001.png") && screen.find("PIC.MAG") != std::string::npos &&
           screen.find("\u2580") != std::string::npos;
  });
  Output(tmux + "send-keys -t viewer Escape 2>&1");
  const bool ended = WaitFor([&] { return Exists(dir_.path() + "/exit.status"); });
  Output(tmux + "kill-server 2>&1");
  ASSERT_TRUE(shown) << screen << ReadFile(dir_.path() + "/err");
  // The picture in half blocks under the name line.
  EXPECT_NE(screen.find("PIC.MAG"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2580"), std::string::npos) << screen;
  ASSERT_TRUE(ended);
  EXPECT_EQ(ReadFile(dir_.path() + "/exit.status"), "EXIT=1\n");
  EXPECT_NE(ReadFile(dir_.path() + "/err").find("does not answer"), std::string::npos)
      << ReadFile(dir_.path() + "/err");
}

TEST_F(XvfbTest, WindowShowsTheHeadlessSnapshotAndTakesRealKeys) {
  WritePicture();
  const std::string reference = HeadlessSnapshots("INS");
  ASSERT_TRUE(Exists(reference + "/0002.png"));

  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); })) << ReadFile(dir_.path() + "/window.out.err");
  ASSERT_TRUE(ScreenShows(reference + "/0001.png"));
  // The transcript reaches standard output while the window is open.
  EXPECT_NE(ReadFile(dir_.path() + "/window.out").find("PIC.MAG"), std::string::npos);

  Press("Insert");  // INS: half brightness
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0002.png"); }));
  EXPECT_TRUE(ScreenShows(reference + "/0002.png"));

  Press("Escape");
  EXPECT_EQ(WaitExit(viewer_), 1);
}

TEST_F(XvfbTest, SaveHotkeyWritesTheScreenAndNeverReachesTheProgram) {
  WritePicture();
  const std::string reference = HeadlessSnapshots("");
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); }));
  ASSERT_TRUE(ScreenShows(reference + "/0001.png"));
  Press("alt+s");
  // The name is printed once the file is written.
  ASSERT_TRUE(WaitFor([&] {
    return ReadFile(dir_.path() + "/window.out.err").find("zedezo-0001.png") != std::string::npos;
  })) << ReadFile(dir_.path() + "/window.out.err");
  EXPECT_EQ(std::system(("compare -metric AE " + dir_.path() + "/zedezo-0001.png " + reference +
                         "/0001.png null: >/dev/null 2>&1")
                            .c_str()),
            0);
  Press("Escape");
  EXPECT_EQ(WaitExit(viewer_), 1);
  // Only ESC reached the keyboard BIOS.
  const std::string trace = ReadFile(dir_.path() + "/trace.jsonl");
  size_t keys = 0;
  for (size_t at = trace.find("\"ev\":\"key\""); at != std::string::npos; at = trace.find("\"ev\":\"key\"", at + 1)) ++keys;
  EXPECT_EQ(keys, 1u) << trace;
  EXPECT_NE(trace.find("\"ev\":\"key\",\"chr\":\"1B\",\"code\":\"00\""), std::string::npos);
}

TEST_F(XvfbTest, SaveHotkeyWritesIntoThePicturesDirectory) {
  WritePicture();
  const std::string pictures = dir_.path() + "/Bilder";
  mkdir(pictures.c_str(), 0755);
  mkdir((dir_.path() + "/config").c_str(), 0755);
  std::ofstream(dir_.path() + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  StartWindow({{"HOME", dir_.path()}, {"XDG_CONFIG_HOME", dir_.path() + "/config"}});
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); }));
  Press("alt+s");
  const std::string saved = pictures + "/zedezo-0001.png";
  ASSERT_TRUE(WaitFor([&] { return ReadFile(dir_.path() + "/window.out.err").find(saved) != std::string::npos; }))
      << ReadFile(dir_.path() + "/window.out.err");
  EXPECT_TRUE(Exists(saved));
  EXPECT_FALSE(Exists(dir_.path() + "/zedezo-0001.png"));
  Press("Escape");
  EXPECT_EQ(WaitExit(viewer_), 1);
}

// The emulated times ("t") of the trace events of this kind.
std::vector<double> EventTimes(const std::string& trace, const std::string& event) {
  std::vector<double> times;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"ev\":\"" + event + "\"") != std::string::npos) times.push_back(std::atof(line.c_str() + 5));
  }
  return times;
}

// Without key waits each picture stays the slideshow's time before the
// next one opens; with key waits, or headless, nothing is held. A virtual
// clock makes the holds exact.
TEST_F(XvfbTest, SlideshowHoldsEachPictureItsTime) {
  mag_fixture::Picture picture = mag_fixture::Gradient(64, 16);
  dir_.Write("A.MAG", mag_fixture::EncodeMag(picture));
  dir_.Write("B.MAG", mag_fixture::EncodeMag(picture));
  struct Row {
    const char* what;
    const char* display;
    std::vector<std::string> arguments;
    double gap;
  };
  const Row rows[] = {
      {"window, /K", "window", {"/K"}, 250},
      {"window, keys", "window", {}, 0},
      {"headless, /K", "none", {"/K"}, 0},
  };
  for (const Row& row : rows) {
    StartWindow({{"ZEDEZO_CLOCK", "virtual"}, {"ZEDEZO_SLIDESHOW", "0.25"}, {"ZEDEZO_DISPLAY", row.display},
                 {"ZEDEZO_KEYS", "RET ESC"}},
                row.arguments);
    ASSERT_EQ(WaitExit(viewer_), 1) << row.what << ": " << ReadFile(dir_.path() + "/window.out.err");
    const std::string trace = ReadFile(dir_.path() + "/trace.jsonl");
    // The opens: A.DOC, A.MAG, B.DOC, B.MAG; B.MAG's when the program goes on.
    const std::vector<double> opens = EventTimes(trace, "open");
    ASSERT_EQ(opens.size(), 4u) << row.what << ": " << trace;
    EXPECT_NEAR(opens[3] - opens[1], row.gap, 1) << row.what << ": " << trace;
  }
}

// BEL from a picture's comment reaches the console: the window beeps (or
// stays silent without an audio device) and goes on; the trace has it.
TEST_F(XvfbTest, BellInACommentBeepsAndTheWindowGoesOn) {
  mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
  picture.comment = "ring \a\a\a";
  dir_.Write("PIC.MAG", mag_fixture::EncodeMag(picture));
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); }))
      << ReadFile(dir_.path() + "/window.out.err");
  Press("Escape");
  EXPECT_EQ(WaitExit(viewer_), 1);
  EXPECT_EQ(EventTimes(ReadFile(dir_.path() + "/trace.jsonl"), "beep").size(), 3u);
}

TEST_F(XvfbTest, TheTitleNamesThePictureAndClosingTheWindowEndsTheProgram) {
  WritePicture();
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); }));
  EXPECT_EQ(WindowTitles(display_), std::vector<std::string>{"PIC.MAG — ZEDEZO"});
  ASSERT_TRUE(WaitFor([&] { return AskWindowToClose(display_, "PIC.MAG — ZEDEZO"); }));
  EXPECT_EQ(WaitExit(viewer_, std::chrono::seconds(5)), 1);
}

TEST_F(XvfbTest, ControlQClosesTheWindow) {
  WritePicture();
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return Exists(windowSnapshots_ + "/0001.png"); }));
  Press("ctrl+q");
  EXPECT_EQ(WaitExit(viewer_, std::chrono::seconds(5)), 1);
  // The window ended the program: no key reached it.
  EXPECT_EQ(ReadFile(dir_.path() + "/trace.jsonl").find("\"ev\":\"key\""), std::string::npos);
}

// A picture the program refuses (a MAKI01 file) ends it before its first
// wait: the window still opens, and its message shows there through the
// last slide's hold, not after it. Closing the window ends the hold.
TEST_F(XvfbTest, ARefusedFileShowsItsMessageThroughTheLastHold) {
  dir_.Write("TEST.MKI", maki_fixture::EncodeMaki(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kA));
  const std::string reference = HeadlessSnapshots("", {"TEST.MKI"});
  ASSERT_TRUE(Exists(reference + "/0001.png"));
  ASSERT_NE(ReadFile(dir_.path() + "/headless.out").find("TEST.MKI  : 知らないデータ形式です."), std::string::npos)
      << ReadFile(dir_.path() + "/headless.out");

  StartWindow({{"ZEDEZO_SLIDESHOW", "600"}}, {"TEST.MKI"});
  ASSERT_TRUE(ScreenShows(reference + "/0001.png")) << ReadFile(dir_.path() + "/window.out.err");
  EXPECT_TRUE(ViewerRuns());
  EXPECT_EQ(Title(), "TEST.MKI — ZEDEZO");
  // Made twice as large meanwhile, the window is drawn again at scale 2:
  // the screen shows the top left quarter of the picture, each dot doubled.
  const std::string doubled = dir_.path() + "/doubled.png";
  ASSERT_EQ(std::system(("convert " + reference + "/0001.png -crop 320x200+0+0 +repage -scale 200% " + doubled).c_str()),
            0);
  ASSERT_EQ(Run("xdotool search --sync --onlyvisible --pid " + std::to_string(viewer_) + " . windowsize --sync 1280 800"), 0);
  EXPECT_TRUE(ScreenShows(doubled));
  EXPECT_TRUE(ViewerRuns());
  Press("ctrl+q");
  EXPECT_EQ(WaitExit(viewer_), 1);
  EXPECT_NE(ReadFile(dir_.path() + "/window.out").find("TEST.MKI  : 知らないデータ形式です."), std::string::npos);
}

// Ended by a polite signal while it waits (for a key, or through the last
// slide's hold), the window's viewer ends by that signal, and what the
// program printed is in its standard output file.
TEST_F(XvfbTest, ASignalWhileWaitingKeepsThePrintedLines) {
  WritePicture();
  dir_.Write("TEST.MKI", maki_fixture::EncodeMaki(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kA));
  struct Wait {
    const char* what;
    std::vector<std::string> arguments;
    const char* line;
  };
  const Wait waits[] = {{"key wait", {}, "PIC.MAG  : window test"},
                        {"last hold", {"TEST.MKI"}, "TEST.MKI  : 知らないデータ形式です."}};
  for (const Wait& wait : waits) {
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
      const std::string what = std::string(wait.what) + ", " + sigabbrev_np(signalNumber);
      StartWindow({{"ZEDEZO_SLIDESHOW", "600"}}, wait.arguments);
      // The title shows as the file opens, before the program prints its
      // line; the line printed means the program has reached its wait.
      ASSERT_TRUE(WaitFor([&] {
        return !Title().empty() && ReadFile(dir_.path() + "/window.out").find(wait.line) != std::string::npos;
      })) << what << ": " << ReadFile(dir_.path() + "/window.out.err");
      ASSERT_TRUE(ViewerRuns()) << what;
      ASSERT_EQ(kill(viewer_, signalNumber), 0);
      EXPECT_EQ(WaitExit(viewer_), 128 + signalNumber) << what;
      EXPECT_NE(ReadFile(dir_.path() + "/window.out").find(wait.line), std::string::npos)
          << what << ": " << ReadFile(dir_.path() + "/window.out");
    }
  }
}

// Started where it may not write (a desktop starts programs in /) and with
// no pictures directory set, Alt+S saves into the home directory; the
// title says where, or why nothing was saved, and then names the picture
// again. Root may write anywhere: the viewer then runs as nobody.
TEST_F(XvfbTest, SaveHotkeyFallsBackToTheHomeDirectoryAndSaysSoInTheTitle) {
  if (geteuid() == 0 && !OnPath("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const std::vector<std::string> asNobody =
      geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
                     : std::vector<std::string>{};
  // Only the folders below are the viewer's to write in.
  chmod(dir_.path().c_str(), 0755);
  const std::string where = dir_.path() + "/readonly", output = dir_.path() + "/output";
  mkdir(where.c_str(), 0755), mkdir(output.c_str(), 0777), chmod(output.c_str(), 0777);
  mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
  picture.comment = "window test";
  dir_.Write("readonly/PIC.MAG", mag_fixture::EncodeMag(picture));
  chmod(where.c_str(), 0555);
  struct Row {
    const char* home;
    mode_t mode;
    std::string title;  // what the title says, the home directory's path after it when saved
    bool saved;
  };
  const Row rows[] = {{"home", 0777, "saved the screen as ", true},
                      {"readonly-home", 0555, "cannot save the screen: ", false}};
  for (const Row& row : rows) {
    const std::string home = dir_.path() + "/" + row.home;
    mkdir(home.c_str(), 0755), chmod(home.c_str(), row.mode);
    const std::string snapshots = output + "/" + row.home;
    mkdir(snapshots.c_str(), 0777), chmod(snapshots.c_str(), 0777);
    StartWindow({{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}, {"ZEDEZO_SNAPSHOT", snapshots},
                 {"ZEDEZO_TRACE", snapshots + ".trace"}},
                {}, where, asNobody);
    ASSERT_TRUE(WaitFor([&] { return Exists(snapshots + "/0001.png"); })) << ReadFile(dir_.path() + "/window.out.err");
    ASSERT_TRUE(WaitFor([&] { return Title() == "PIC.MAG — ZEDEZO"; })) << Title();
    // The screen saved is the one shown: the picture, once it is there.
    ASSERT_TRUE(ScreenShows(snapshots + "/0001.png"));
    Press("alt+s");
    const std::string png = home + "/zedezo-0001.png";
    const std::string title = row.title + (row.saved ? png : "");
    ASSERT_TRUE(WaitFor([&] { return Title().starts_with(title); })) << row.home << ": " << Title();
    if (row.saved) {
      EXPECT_EQ(Title(), title + " — ZEDEZO");
      EXPECT_EQ(std::system(("compare -metric AE " + png + " " + snapshots + "/0001.png null: >/dev/null 2>&1").c_str()),
                0);
    } else {
      EXPECT_NE(Title().find("Permission denied"), std::string::npos) << Title();
      EXPECT_FALSE(Exists(png));
    }
    EXPECT_FALSE(Exists(where + "/zedezo-0001.png"));
    EXPECT_NE(ReadFile(dir_.path() + "/window.out.err").find(title), std::string::npos)
        << ReadFile(dir_.path() + "/window.out.err");
    // A few seconds later the title names the picture again.
    EXPECT_TRUE(WaitFor([&] { return Title() == "PIC.MAG — ZEDEZO"; })) << Title();
    Press("Escape");
    EXPECT_EQ(WaitExit(viewer_), 1);
    chmod(home.c_str(), 0755);
  }
  chmod(where.c_str(), 0755);
}

}  // namespace
