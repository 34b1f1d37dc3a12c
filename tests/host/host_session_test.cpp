/*
 * Checks host::HostSession and the headless front end that runs on it: snapshots, scripted keys,
 * settings that cannot be used, machine setup, the held transcript and the virtual clock. A test
 * fills in HostSettings, builds a session from them, and then looks at what comes out as files,
 * keys or captured standard output. Settings are complete before the session is constructed, and
 * the session exists before the front end that refers to it. Files go to a scratch directory that
 * belongs to the running test.
 */
#include "front_end.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "compositor.h"
#include "headless.h"
#include "sjis.h"
#include "test_host.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Reads a PNG back as 0x00RRGGBB pixels through libpng's simplified API.
bool ReadPng(const fs::path& path, int* width, int* height, std::vector<uint32_t>* pixels) {
  // The simplified API wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it: 3
  // bytes a pixel, so 768000 for 640 by 400. A row stride of 0 in the read below means rows
  // without padding.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  pixels->clear();
  // Three bytes become one pixel, for example 22h, 11h, 33h become 221133h, the layout in which
  // the compositor's frame is compared.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) pixels->push_back(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return true;
}

class HostSessionTest : public ::testing::Test {
 protected:
  HostSessionTest() {
    // Process id and test name together keep tests that run at the same time out of each other's
    // files.
    directory_ = fs::temp_directory_path() /
                 ("zedezo_host_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers of an earlier run are removed first; they
    // would upset the checks on snapshot numbers.
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  ~HostSessionTest() override { fs::remove_all(directory_); }

  platform::Machine& machine() { return test_.machine(); }

  // The name line over a pattern of the 16 colours in vertical bars.
  void DrawNameLineOverPattern() {
    platform::GraphicsHardware& graphics = machine().graphics;
    graphics.analogMode = true;
    graphics.graphicsShown = true;
    // All three parts stay within 0 to 15, and the 16 entries all differ, so a mixed-up colour
    // number would change the picture.
    for (int i = 0; i < 16; ++i) graphics.palette[static_cast<size_t>(i)] = {uint8_t(i), uint8_t(15 - i), uint8_t(i / 2)};
    for (int y = 0; y < 400; ++y) {
      for (int byte = 0; byte < 80; ++byte) {
        // 80 bytes in groups of 5 give 16 bars, each 40 dots wide, for colours 0 to 15 from left
        // to right.
        const int colour = (byte / 5) & 15;
        for (int k = 0; k < 4; ++k) graphics.planes[k][static_cast<size_t>(y * 80 + byte)] = (colour >> k & 1) ? 0xFF : 0;
      }
    }
    const char* line = Sjis("TEST.MAG  : テスト画像　漢字\n");
    // The line is written through the console, so the text screen is filled as a program's output
    // would fill it. The length is in Shift-JIS bytes, without the terminator.
    machine().console.WriteStandardOutput(line, std::strlen(line));
  }

  fs::path directory_;
  testing_host::TestMachine test_;
};

TEST_F(HostSessionTest, SnapshotsAreNumberedPngAndTextDumpOfTheScreen) {
  host::HostSettings settings;
  settings.snapshotDirectory = (directory_ / "snaps").string();  // made when missing
  host::HostSession session(settings);
  ASSERT_EQ(session.Problem(), "");
  DrawNameLineOverPattern();
  session.Snapshot(machine(), 0);
  // Changes the top-left character so that the second dump can be told from the first.
  machine().text.characters[0] = 'X';
  session.Snapshot(machine(), 0);

  for (const char* name : {"0001.png", "0001.txt", "0002.png", "0002.txt"}) {
    EXPECT_TRUE(fs::exists(directory_ / "snaps" / name)) << name;
  }
  // Two calls must use up two numbers and no more.
  EXPECT_FALSE(fs::exists(directory_ / "snaps" / "0003.png"));

  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(ReadPng(directory_ / "snaps" / "0001.png", &width, &height, &pixels));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  // Puts the first character back, so that the frame composited below matches the screen as it was
  // at the first snapshot.
  machine().text.characters[0] = 'T';
  auto frame = std::make_unique<host::Frame>();
  host::Composite(machine(), 0, host::ScanlineChoice::kBlank, *frame);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), frame->pixels.begin())) << "the PNG is not the composited screen";

  const std::string dump = ReadFile(directory_ / "snaps" / "0001.txt");
  // A dump line fills all 80 columns. The 12 ASCII characters take one column each and the 8 wide
  // ones two, 12 + 16 = 28, so 52 spaces follow.
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "TEST.MAG  : テスト画像　漢字" + std::string(80 - 28, ' '));
  const std::string second = ReadFile(directory_ / "snaps" / "0002.txt");
  EXPECT_EQ(second.substr(0, 9), "XEST.MAG ");
}

TEST_F(HostSessionTest, ScriptedKeysComeInOrderThenRunOut) {
  host::HostSettings settings;
  settings.keys = "RET 2 c=00,k=3F";
  host::HostSession session(settings);
  ASSERT_EQ(session.Problem(), "");
  const uint8_t want[][2] = {{0x0D, 0x1C}, {0x32, 0x02}, {0x00, 0x3F}};
  for (const auto& pair : want) {
    // The script has not run out while a key is still to be taken, but has as soon as the last one
    // is handed over, before anyone asks for a further key.
    EXPECT_FALSE(session.ScriptRanOut());
    const std::optional<platform::KeyPress> key = session.NextScriptedKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->character, pair[0]);
    EXPECT_EQ(key->code, pair[1]);
  }
  EXPECT_TRUE(session.ScriptRanOut());
  EXPECT_FALSE(session.NextScriptedKey().has_value());
}

TEST_F(HostSessionTest, SettingsItCannotUseAreAProblemBeforeTheRun) {
  // The table below holds references to these objects, so they must be named and outlive it.
  host::HostSettings badKeys, badTrace, badSnapshots;
  badKeys.keys = "RET ENTRE";
  badTrace.tracePath = "/nonexistent/dir/trace";
  badSnapshots.snapshotDirectory = "/proc/no/snaps";
  const struct {
    const char* what;
    const host::HostSettings& settings;
    const char* named;
  } cases[] = {
      {"a bad key script", badKeys, "ENTRE"},
      {"a trace file in no directory", badTrace, "/nonexistent/dir/trace"},
      {"a snapshot directory that cannot be made", badSnapshots, "/proc/no/snaps"},
  };
  for (const auto& c : cases) {
    host::HostSession session(c.settings);
    // The problem is read only after both construction and setup, so the test does not fix which
    // of the two steps finds it. It asks only that the message name the offending word or path.
    session.SetUpMachine(machine());
    EXPECT_NE(session.Problem().find(c.named), std::string::npos) << c.what << ": have \"" << session.Problem() << "\"";
  }
}

TEST_F(HostSessionTest, SetUpMachineMapsDrivesOpensTheTraceAndInstallsTheKeeper) {
  std::ofstream(directory_ / "pic.mag") << "x";
  host::HostSettings settings;
  settings.drives['D'] = directory_.string();
  settings.tracePath = (directory_ / "trace.jsonl").string();
  settings.residentPalette = true;
  host::HostSession session(settings);
  session.SetUpMachine(machine());
  EXPECT_EQ(session.Problem(), "");
  // The file was made as pic.mag but is asked for in capitals, so the lookup must ignore case and
  // return the name as it is on the host.
  EXPECT_EQ(fs::path(machine().dos.HostPath("D:\\PIC.MAG")), directory_ / "pic.mag");
  EXPECT_TRUE(machine().trace.On());
  EXPECT_FALSE(machine().dos.ResidentPaletteKeeper().IsNull());
}

TEST_F(HostSessionTest, TranscriptIsHeldUntilFlushedUnlessPassedThrough) {
  // The literal is split after \x1b because a hex escape takes in all hex digits that follow, and
  // B is one. In UTF-8 mode the sequence ESC [>1h disappears, CR LF becomes LF, 8Ah BFh becomes 漢
  // and the other ESC is shown as ␛; in Shift-JIS mode the bytes come out unchanged.
  const std::string bytes = "\x1b[>1h\x8a\xbf\r\nA\x1b" "Bz";
  const struct {
    host::StdoutChoice mode;
    std::string want;
  } cases[] = {
      {host::StdoutChoice::kUtf8, "漢\nA␛Bz"},
      {host::StdoutChoice::kSjis, bytes},
  };
  for (const auto& c : cases) {
    host::HostSettings settings;
    settings.stdoutMode = c.mode;
    host::HostSession session(settings);
    testing::internal::CaptureStdout();
    // The first 7 bytes are the 5-byte escape sequence and both bytes of 漢, so the cut falls
    // between characters.
    session.StandardOutput(bytes.substr(0, 7), false);
    session.StandardOutput(bytes.substr(7), false);
    // Pushes out whatever stdio may still be buffering, so that text written too early shows up in
    // this capture.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "held output came out early";
    testing::internal::CaptureStdout();
    session.FlushTranscript();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want);

    testing::internal::CaptureStdout();
    session.StandardOutput(bytes, true);
    // Text that was passed through must not be printed a second time by the flush.
    session.FlushTranscript();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.want) << "passed through";
  }
}

TEST_F(HostSessionTest, HeadlessGivesTheScriptThenEscapeAndSnapshotsEachWait) {
  host::HostSettings settings;
  settings.display = host::DisplayChoice::kNone;
  settings.keys = "SPC 8";
  settings.snapshotDirectory = directory_.string();
  host::HostSession session(settings);
  host::HeadlessFrontEnd frontEnd(session);
  // Two scripted keys, then Escape with key code 00h for as long as the program keeps asking, so a
  // run without a user can still come to an end. Each of the four waits takes a snapshot, which
  // makes 0004.png the last before Ending.
  const uint8_t want[][2] = {{0x20, 0x34}, {0x38, 0x08}, {0x1B, 0x00}, {0x1B, 0x00}};
  for (const auto& pair : want) {
    const platform::KeyPress key = frontEnd.WaitKey(machine());
    EXPECT_EQ(key.character, pair[0]);
    EXPECT_EQ(key.code, pair[1]);
  }
  EXPECT_TRUE(fs::exists(directory_ / "0004.png"));
  testing::internal::CaptureStdout();
  frontEnd.StandardOutput("bye\r\n");
  frontEnd.Ending(machine(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bye\n");
  EXPECT_TRUE(fs::exists(directory_ / "0005.png")) << "the last snapshot at the end";
  EXPECT_TRUE(fs::exists(directory_ / "0005.txt"));
}

TEST_F(HostSessionTest, HeadlessVirtualClockJumpsAndNeverGoesBack) {
  host::HostSettings settings;
  settings.display = host::DisplayChoice::kNone;
  host::HostSession session(settings);
  host::HeadlessFrontEnd frontEnd(session);
  EXPECT_EQ(frontEnd.Now(), 0);
  frontEnd.WaitUntil(150);
  EXPECT_EQ(frontEnd.Now(), 150);
  // A target already in the past leaves the clock where it is, at 150.
  frontEnd.WaitUntil(100);
  EXPECT_EQ(frontEnd.Now(), 150);
  frontEnd.WaitUntil(1e9);  // a long wait costs no time on the host
  EXPECT_EQ(frontEnd.Now(), 1e9);
}

}  // namespace
