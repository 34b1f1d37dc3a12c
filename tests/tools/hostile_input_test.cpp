// Inputs that could hang the tool, exhaust its memory or reach the terminal:
// FIFOs and devices, a PNG declaring a huge picture, file names holding
// escape sequences. Also standard input and output as "-".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>

#include "mag_fixture.h"
#include "png_file.h"
#include "tool_run.h"
#include "visible_text.h"

namespace magtool {
using namespace codec;
namespace {

namespace fs = std::filesystem;

TEST(VisibleText, ShowsControlsAndBrokenBytesAndKeepsTheRest) {
  struct Case {
    std::string in, want;
  };
  // A \x escape in C++ swallows every hex digit that follows, so literals are split where the next
  // character is one: "\x8a" "b" and "\x9b" "2J". The last two C1 rows differ in encoding: C2 9B
  // is U+009B in UTF-8, a lone 9B is a broken byte.
  const Case cases[] = {
      {"PIC.MAG", "PIC.MAG"},
      {"\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c.MAG", "\xe5\xa4\x95\xe6\x9a\xae\xe3\x82\x8c.MAG"},  // 夕暮れ
      {"\x1b]52;c;eA==\x07", "\xe2\x90\x9b]52;c;eA==\xe2\x90\x87"},                               // ␛ ␇
      {"a\nb\tc\x7f", "a\xe2\x90\x8a" "b\xe2\x90\x89" "c\xe2\x90\xa1"},                           // ␊ ␉ ␡
      {"\xc2\x9b" "2J", "\\u009B2J"},                                                             // C1 CSI
      {"\x9b" "2J\xff", "\\x9B2J\\xFF"},                                                          // not UTF-8
      {"\xe5\xa4", "\\xE5\\xA4"},                                                                 // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},                                                                 // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.in), c.want) << c.in;
}

// Googletest builds a new fixture for each test, so the tests share no files. The members are
// initialised in the order they are declared: good needs both dir and goodBytes, and so must stay
// last.
class HostileInputTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  std::vector<uint8_t> goodBytes = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
  std::string good = dir.Write("GOOD.MAG", goodBytes);
};

// Looks for ESC and BEL alone, the two control bytes the crafted names hold. A wider test would
// trip over the newlines of ordinary output.
bool HasRawControls(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\x1b' || c == '\x07'; });
}

// Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches an
// end, so a tool that simply opened and read these would not return.
TEST_F(HostileInputTest, FifosAndDevicesAreRefusedAtOnce) {
  const std::string fifo = dir.path() + "/FIFO.MAG";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> args;
    std::string refused;
  };
  // The good file comes first so that part of the batch succeeds, which is why the status wanted
  // is 1 and not 2.
  const Case cases[] = {
      {{"info", good, fifo}, fifo},
      {{"check", good, fifo}, fifo},
      {{"topng", "-o", dir.path() + "/png", good, fifo}, fifo},
      {{"info", good, "/dev/zero"}, "/dev/zero"},
  };
  for (const Case& c : cases) {
    const tool_test::Run run = tool_test::RunMag(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0] << ": " << run.err;
    const std::string said = run.out + run.err;  // check reports on standard output
    EXPECT_NE(said.find(c.refused + ": "), std::string::npos) << c.args[0] << ": " << said;
    EXPECT_NE(said.find("not a regular file"), std::string::npos) << c.args[0] << ": " << said;
  }
}

// A small PNG whose header declares 16384 x 16384 pixels, with a valid CRC.
std::vector<uint8_t> HugeDeclaration() {
  IndexedImage image;
  image.width = 8;
  image.height = 8;
  image.indices.assign(64, 1);
  image.palette = {{0, 0, 0}, {255, 255, 255}};
  std::vector<uint8_t> png;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT_TRUE returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(EncodePng(image, &png, &error)) << error;
  // In a PNG the width lies at byte 16 and the height at byte 20, after the 8-byte signature and
  // the length and type of IHDR. Both are big-endian, so 00 00 40 00 is 4000h, or 16384.
  for (size_t at : {16u, 20u}) png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x40, png[at + 3] = 0;
  // The checksum covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from byte
  // 12. It therefore ends at byte 28, and the stored CRC follows at 29, high byte first. Left
  // stale, it could get the file refused for its CRC and not for its size.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Refused before decoding: in an address space far too small for the
// declared picture, the answer is still the size, not a lack of memory.
// (The sanitizers' shadow memory and the shared libraries of a sanitizer
// build need more address space than that, so there it runs unlimited.)
TEST_F(HostileInputTest, HugeDeclaredPngIsRefusedBeforeDecoding) {
  const std::string png = dir.Write("HUGE.png", HugeDeclaration());
  const std::vector<std::string> frompng = {"frompng", "-o", dir.path() + "/HUGE.MAG", png};
#if defined(__SANITIZE_ADDRESS__)
  const tool_test::Run run = tool_test::RunMag(frompng);
#else
  // The limit is 64 MiB, while 16384 x 16384 pixels take 256 MiB at one byte each. prlimit runs
  // the command that follows its own options, so the tool's path has to come before the frompng
  // arguments.
  std::vector<std::string> limited = {"--as=" + std::to_string(64 << 20), tool_test::MagPath()};
  limited.insert(limited.end(), frompng.begin(), frompng.end());
  const tool_test::Run run = tool_test::RunProgram("/usr/bin/prlimit", limited);
#endif
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("the picture (16384 x 16384) at (0, 0) does not fit the 640 x 400 screen"),
            std::string::npos)
      << run.err;
  // A refusal must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(fs::exists(dir.path() + "/HUGE.MAG"));
}

TEST_F(HostileInputTest, NamesReachTheTerminalWithControlsVisible) {
  // Two escape sequences, each running from ESC to BEL. A POSIX file name may hold any byte except
  // the slash and NUL, so this can be a real name on disk.
  const std::string crafted = "\x1b]52;c;aGk=\x07\x1b]0;title\x07";
  const std::string shown = dir.Write(crafted + "A.MAG", goodBytes);
  // Six bytes stop short of the 8-byte signature and are no PNG either, so both topng and frompng
  // have to report this file by name.
  const std::string broken = dir.Write(crafted + "B.MAG", {'M', 'A', 'K', 'I', '0', '2'});
  const std::string visible = dir.path() + "/" + VisibleText(crafted);
  struct Case {
    std::vector<std::string> args;
    std::string want;  // the name as it must show
  };
  // The rows cover names in reports and in error messages. The last one passes the crafted text as
  // an option's value, which the error message quotes back.
  const Case cases[] = {
      {{"info", shown, broken}, visible + "A.MAG\n"},
      {{"check", shown, broken}, visible + "B.MAG: fails"},
      {{"topng", "-o", dir.path() + "/png", broken}, visible + "B.MAG: "},
      {{"frompng", "-o", dir.path() + "/X.MAG", broken}, visible + "B.MAG: "},
      {{"topng", "--lines=" + crafted, shown}, "not '" + VisibleText(crafted) + "'"},
  };
  for (const Case& c : cases) {
    const tool_test::Run run = tool_test::RunMag(c.args);
    EXPECT_FALSE(HasRawControls(run.out + run.err)) << c.args[0] << ": " << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.want), std::string::npos) << c.args[0] << ": " << run.out << run.err;
  }
  const tool_test::Run json = tool_test::RunMag({"info", "--json", shown});
  EXPECT_FALSE(HasRawControls(json.out));
  EXPECT_NE(json.out.find("\\u001B]52;c;aGk=\\u0007\\u001B]0;title\\u0007A.MAG"), std::string::npos) << json.out;
}

// "-" reads standard input, "-o -" writes standard output.
TEST_F(HostileInputTest, DashIsStandardInputAndOutput) {
  const std::string mag = tool_test::MagPath(), d = dir.path();
  // The scripts run in the fixture's directory, which lets them use bare file names. The shell
  // does the redirecting, so the tool itself sees just "-".
  auto shell = [&](const std::string& script) { return tool_test::RunProgram("/bin/sh", {"-c", script}, {}, d); };
  EXPECT_EQ(shell(mag + " topng -o - GOOD.MAG > OUT.png").status, 0);
  PngPicture picture;
  std::string error;
  ASSERT_TRUE(ReadPng(d + "/OUT.png", &picture, &error)) << error;
  EXPECT_EQ(picture.width, 64);
  // The output of frompng goes into BACK.MAG, so back.out holds what check prints and nothing
  // else. With && a failed frompng also fails the whole script.
  const tool_test::Run back = shell(mag + " frompng -o - - < OUT.png > BACK.MAG && " + mag + " check BACK.MAG");
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, "BACK.MAG: ok\n");
  const tool_test::Run info = shell(mag + " info - < GOOD.MAG");
  EXPECT_EQ(info.status, 0) << info.err;
  // rfind with position 0 can match at the very start only, so this is a test for a prefix: the
  // report must open with "-" as the file's name.
  EXPECT_EQ(info.out.rfind("-\n  signature    MAKI02\n", 0), 0u) << info.out;
  // Both inputs are good, so the status 2 comes from asking for two pictures on one output.
  const tool_test::Run two = tool_test::RunMag({"topng", "-o", "-", good, good});
  EXPECT_EQ(two.status, 2);
  EXPECT_NE(two.err.find("-o - writes one picture to standard output"), std::string::npos) << two.err;
  EXPECT_EQ(tool_test::RunMag({"frompng", "-"}).status, 2);
}

}  // namespace
}  // namespace magtool
