// The viewer against a hostile host file system and hostile file contents:
// places it cannot read, names that are not files, a file that goes away
// while it runs, names and texts full of terminal controls. Each run must
// give the program's own message or show the picture, and nothing from a
// file may reach the host's terminal as a control sequence.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mag_fixture.h"
#include "viewer_process.h"

namespace {

namespace fs = std::filesystem;
using viewer_process::Printable;
using RunResult = viewer_process::Run;
using viewer_process::ScratchDir;

const std::string kNotFound = "] が見つかりません.";
const std::string kCannotOpen = "がオープン出来ませんでした.";
const std::string kUnknownFormat = "知らないデータ形式です.";

// A write-only kernel setting: even root, whose reads the permission bits
// do not stop, cannot open it for reading.
const char* const kUnreadableEvenForRoot = "/proc/sys/vm/compact_memory";

std::string PictureBytes(const std::string& comment = "") {
  mag_fixture::Picture picture = mag_fixture::Gradient(32, 8);
  picture.comment = comment;
  const std::vector<uint8_t> bytes = mag_fixture::EncodeMag(picture);
  return std::string(bytes.begin(), bytes.end());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Image files the viewer opened successfully, by the trace's open events.
int PicturesOpened(const std::string& trace) {
  int opened = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"ev\":\"open\"") != std::string::npos && line.find("\"mode\":\"rb\"") != std::string::npos &&
        line.find("\"ok\":true") != std::string::npos) {
      ++opened;
    }
  }
  return opened;
}

bool CanRead(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

std::string Describe(const RunResult& run) {
  return "status " + std::to_string(run.status) + "\n  output: " + Printable(run.output) +
         "\n  errors: " + Printable(run.errors);
}

// The run ended cleanly with exactly one of the acceptable messages.
void ExpectOneOf(const RunResult& run, std::initializer_list<std::string> messages, const std::string& label) {
  EXPECT_EQ(viewer_process::CheckCleanEnd(run), "") << label << ": " << Describe(run);
  EXPECT_EQ(run.status, 1) << label;
  bool found = false;
  for (const std::string& message : messages) found = found || viewer_process::HasMessage(run.output, message);
  EXPECT_TRUE(found) << label << ": have " << Describe(run) << "\n  want exactly one of the expected messages";
}

// Names the viewer cannot open as a picture: each run ends with the
// program's own message (no match, or the file cannot be opened), never with
// a crash or a hang.
TEST(UnopenableNames, GiveTheProgramsOwnMessage) {
  // What a row needs of the host to mean anything.
  enum class Needs { kNothing, kPermissionBits, kUnreadableSetting };
  struct Row {
    const char* label;
    Needs needs;
    std::function<void(const ScratchDir&)> setUp;
    std::vector<std::string> arguments;
    std::initializer_list<std::string> messages;
  };
  const Row rows[] = {
      {"directory without read permission", Needs::kPermissionBits,
       [](const ScratchDir& dir) {
         fs::create_directory(dir.path() + "/SUB");
         dir.Write("SUB/A.MAG", PictureBytes());
         fs::permissions(dir.path() + "/SUB", fs::perms::none);
       },
       {"SUB\\*.MAG"},
       {kNotFound}},
      {"directory that is a symbolic link to itself", Needs::kNothing,
       [](const ScratchDir& dir) { fs::create_symlink("LOOP", dir.path() + "/LOOP"); },
       {"LOOP\\*.MAG"},
       {kNotFound}},
      {"file without read permission", Needs::kPermissionBits,
       [](const ScratchDir& dir) { fs::permissions(dir.Write("A.MAG", PictureBytes()), fs::perms::none); },
       {},
       {kCannotOpen, kNotFound}},
      {"file that even root cannot read", Needs::kUnreadableSetting,
       [](const ScratchDir& dir) { fs::create_symlink(kUnreadableEvenForRoot, dir.path() + "/A.MAG"); },
       {},
       {kCannotOpen, kNotFound}},
      {"symbolic link to nothing", Needs::kNothing,
       [](const ScratchDir& dir) { fs::create_symlink("GONE.MAG", dir.path() + "/A.MAG"); },
       {"A.MAG"},
       {kCannotOpen, kNotFound}},
      {"directory matched by the pattern", Needs::kNothing,
       [](const ScratchDir& dir) { fs::create_directory(dir.path() + "/X.MAG"); },
       {},
       {kNotFound}},
      {"directory given by name", Needs::kNothing,
       [](const ScratchDir& dir) { fs::create_directory(dir.path() + "/X.MAG"); },
       {"X.MAG"},
       {kNotFound, kCannotOpen}},
      {"named pipe matched by the pattern", Needs::kNothing,
       [](const ScratchDir& dir) { ASSERT_EQ(mkfifo((dir.path() + "/P.MAG").c_str(), 0644), 0); },
       {},
       {kNotFound, kCannotOpen}},
      {"named pipe given by name", Needs::kNothing,
       [](const ScratchDir& dir) { ASSERT_EQ(mkfifo((dir.path() + "/P.MAG").c_str(), 0644), 0); },
       {"P.MAG"},
       {kNotFound, kCannotOpen}},
      {"endless device given by name", Needs::kNothing,
       [](const ScratchDir& dir) { fs::create_symlink("/dev/zero", dir.path() + "/Z.MAG"); },
       {"Z.MAG"},
       {kNotFound, kCannotOpen, kUnknownFormat}},
  };
  for (const Row& row : rows) {
    if (row.needs == Needs::kPermissionBits && geteuid() == 0) {
      // Running as root (as CI does), permission bits do not stop a read;
      // the write-only kernel setting row covers an unreadable file there.
      std::cout << "skipped as root: " << row.label << "\n";
      continue;
    }
    if (row.needs == Needs::kUnreadableSetting && CanRead(kUnreadableEvenForRoot)) {
      std::cout << "skipped, " << kUnreadableEvenForRoot << " is readable here: " << row.label << "\n";
      continue;
    }
    ScratchDir dir;
    row.setUp(dir);
    ExpectOneOf(viewer_process::RunViewer(dir.path(), row.arguments, {{"ZEDEZO_KEYS", "ESC"}}), row.messages,
                row.label);
  }
}

// Things beside a sound picture that are not ordinary files: the picture
// shows and the run ends cleanly; a document that cannot be had is the
// viewer's notice, not a hang.
TEST(UnopenableNames, BesideAPictureTheyDoNotStopIt) {
  struct Row {
    const char* label;
    std::function<void(const ScratchDir&)> setUp;
  };
  const Row rows[] = {
      {"directory matched by the pattern", [](const ScratchDir& dir) { fs::create_directory(dir.path() + "/X.MAG"); }},
      {"document that is a directory", [](const ScratchDir& dir) { fs::create_directory(dir.path() + "/A.DOC"); }},
      {"document that is a named pipe",
       [](const ScratchDir& dir) { ASSERT_EQ(mkfifo((dir.path() + "/A.DOC").c_str(), 0644), 0); }},
      {"document that is an endless device",
       [](const ScratchDir& dir) { fs::create_symlink("/dev/zero", dir.path() + "/A.DOC"); }},
      {"document that even root cannot read",
       [](const ScratchDir& dir) { fs::create_symlink(kUnreadableEvenForRoot, dir.path() + "/A.DOC"); }},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    ScratchDir output;
    dir.Write("A.MAG", PictureBytes());
    row.setUp(dir);
    const std::string trace = output.path() + "/trace.jsonl";
    const RunResult run = viewer_process::RunViewer(dir.path(), {"/K"}, {{"ZEDEZO_TRACE", trace}});
    EXPECT_EQ(viewer_process::CheckCleanEnd(run), "") << row.label << ": " << Describe(run);
    EXPECT_EQ(PicturesOpened(ReadFile(trace)), 1) << row.label << ": " << Describe(run);
  }
}

// Whether the process has the file open, by its descriptors in /proc.
bool HasOpen(pid_t pid, const fs::path& file) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (fs::read_symlink(entry.path(), ignored) == file) return true;
  }
  return false;
}

// A picture that goes away after the listing is made and before it is
// opened. The viewer is held at its first key wait: its first snapshot goes
// into a named pipe that is already full, so the write blocks until the test
// has removed the second picture and drains the pipe.
TEST(RemovedFile, BetweenListingAndOpenGivesTheOpenMessage) {
  ScratchDir dir;
  ScratchDir snapshots;
  dir.Write("A.MAG", PictureBytes("first"));
  const std::string second = dir.Write("B.MAG", PictureBytes("second"));
  const fs::path pipe = fs::path(snapshots.path()) / "0001.png";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  // Close-on-exec: a viewer that inherited the pipe would seem to hold it.
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int filler = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(filler, 0);
  fcntl(filler, F_SETPIPE_SZ, 4096);
  const std::string junk(4096, 'x');
  while (write(filler, junk.data(), junk.size()) > 0) {
  }
  close(filler);

  viewer_process::ViewerProcess viewer(dir.path(), {},
                                       {{"ZEDEZO_KEYS", "RET"}, {"ZEDEZO_SNAPSHOT", snapshots.path()}});
  const auto deadline = std::chrono::steady_clock::now() + viewer_process::kHangGuard;
  bool held = false;
  while (!(held = HasOpen(viewer.pid(), pipe)) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(held) << "the viewer never started its first snapshot";
  fs::remove(second);

  // Drain the pipe until the viewer closes it, so it goes on to the next key.
  pollfd readable = {reader, POLLIN, 0};
  char buffer[8192];
  while (held && std::chrono::steady_clock::now() < deadline && poll(&readable, 1, 100) >= 0) {
    const ssize_t got = read(reader, buffer, sizeof buffer);
    if (got == 0) break;
  }
  close(reader);
  const RunResult run = viewer.Finish();
  ExpectOneOf(run, {kCannotOpen}, "removed picture");
  EXPECT_NE(run.output.find("[ B.MAG ]" + kCannotOpen), std::string::npos) << Describe(run);
}

// Host names with a line feed, escape sequences, BEL, invalid UTF-8 and a
// raw C1 byte: each picture shows under a name that is safe to print.
TEST(HostileNames, PicturesShowUnderSafeNames) {
  const std::vector<std::string> names = {
      "A\nB.MAG",
      "\x1b[2J\x1b]0;title\x07.MAG",
      "\xff\xfe.MAG",
      "\x9b" "31m.MAG",
      "\x1b" "c\r.MAG",
  };
  ScratchDir dir;
  ScratchDir output;
  for (const std::string& name : names) dir.Write(name, PictureBytes());
  const std::string trace = output.path() + "/trace.jsonl";
  const RunResult run = viewer_process::RunViewer(dir.path(), {"/K"}, {{"ZEDEZO_TRACE", trace}});
  EXPECT_EQ(viewer_process::CheckCleanEnd(run), "") << Describe(run);
  EXPECT_EQ(viewer_process::FailureMessages(run.output), 0) << Describe(run);
  EXPECT_EQ(PicturesOpened(ReadFile(trace)), static_cast<int>(names.size())) << Describe(run);
}

// The same bytes given on the command line as the name to show: nothing
// matches, and the message that repeats the pattern is safe to print.
TEST(HostileNames, OnTheCommandLineTheNotFoundMessageIsSafe) {
  const std::string arguments[] = {
      "\x1b[2J\x1b]0;title\x07.MAG",
      "A\nB.MAG",
      "\xff\x9b" "31m.MAG",
      "\x07\x08\x7f.MAG",
  };
  ScratchDir dir;
  dir.Write("A.MAG", PictureBytes());
  for (const std::string& argument : arguments) {
    ExpectOneOf(viewer_process::RunViewer(dir.path(), {argument}, {{"ZEDEZO_KEYS", "ESC"}}), {kNotFound},
                Printable(argument));
  }
}

// Texts in the picture's file that a terminal would act on. The program
// prints the text on its standard output as it stands; the host's
// transcript must neutralise it, and the picture still shows.
TEST(HostileText, MagCommentsNeverReachTheTerminal) {
  const std::string comments[] = {
      "\x1b[2J\x07",                            // clear screen, bell
      "\x1b]0;title\x07",                       // set the terminal's title
      "\x1b]52;c;ZWNobyBwd25lZA==\x07",         // write the clipboard
      "\x1b" "c",                               // reset the terminal
      "\x1b[" + std::string(60, '1') + "m",     // a control sequence longer than any
      std::string(23, 'x') + "\x1b[2J",         // ESC split from its sequence by the name line's end
      "\r\x1b[A\x1b[K",                         // back to the line start, up, erase
      "\x01\x02\x03\x04\x05\x06\x0b\x0c\x0e\x0f\x10\x1c\x1d\x1e\x1f\x7f",  // the other controls
      "\x9b" "2J",                              // Shift-JIS lead byte with a CSI's value
      "\x1b",                                   // ESC as the last text byte
  };
  for (const std::string& comment : comments) {
    ScratchDir dir;
    ScratchDir output;
    dir.Write("A.MAG", PictureBytes(comment));
    const std::string trace = output.path() + "/trace.jsonl";
    const RunResult run = viewer_process::RunViewer(dir.path(), {"/K"}, {{"ZEDEZO_TRACE", trace}});
    EXPECT_EQ(viewer_process::CheckCleanEnd(run), "") << Printable(comment) << ": " << Describe(run);
    EXPECT_EQ(viewer_process::FailureMessages(run.output), 0) << Printable(comment) << ": " << Describe(run);
    EXPECT_EQ(PicturesOpened(ReadFile(trace)), 1) << Printable(comment);
  }
}

// A document full of escape sequences, read in the document viewer: its
// bytes go to the emulated console only; the host's output and the text
// dumps a person may print stay free of raw controls.
TEST(HostileText, DocumentEscapesStayInTheEmulatedConsole) {
  ScratchDir dir;
  ScratchDir snapshots;
  dir.Write("A.MAG", PictureBytes("picture"));
  dir.Write("A.DOC", "first line\x1b[2J\x07\r\n\x1b]0;title\x07\r\n\x1b[31mred\x1b[0m\r\n\x1b" "c\x01\x7f\r\n");
  const RunResult run = viewer_process::RunViewer(dir.path(), {},
                                            {{"ZEDEZO_KEYS", "HOME DOWN ESC ESC"}, {"ZEDEZO_SNAPSHOT", snapshots.path()}});
  EXPECT_EQ(viewer_process::CheckCleanEnd(run), "") << Describe(run);
  EXPECT_EQ(viewer_process::FailureMessages(run.output), 0) << Describe(run);
  int dumps = 0;
  for (const auto& entry : fs::directory_iterator(snapshots.path())) {
    if (entry.path().extension() != ".txt") continue;
    ++dumps;
    EXPECT_EQ(viewer_process::FirstTerminalControl(ReadFile(entry.path())), "") << entry.path();
  }
  EXPECT_GE(dumps, 2) << "a dump of the picture and one of the document";
}

}  // namespace
