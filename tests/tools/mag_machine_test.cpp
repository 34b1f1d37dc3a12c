// MAG files saved on other machines, shown as their machine showed them:
// the palette through each machine's DAC, each machine's pixel shape, the
// MSX screen modes (YJK colours of known truth, screen 6's four pixels a
// byte), an MSX mode nobody knows refused by name; and the PC-98's reading,
// the viewer's, for machine byte 0 and every byte no machine owns.
#include <gtest/gtest.h>

#include <sstream>

#include "check.h"
#include "info.h"
#include "mag_fixture.h"
#include "picture_file.h"
#include "png_bytes.h"
#include "codec_fixtures.h"
#include "thumbnail.h"
#include "tool_run.h"
#include "topng.h"

namespace magtool {
namespace {

// A 16 x 8 picture, colour 1 stored as red 9Ah, green 5Bh, blue 3Ch.
std::vector<uint8_t> MachineFile(uint8_t machine, uint8_t flags, bool lines200,
                                 const mag_fixture::Picture& base = mag_fixture::Filled(16, 8, 1)) {
  mag_fixture::Picture picture = base;
  picture.screenMode = lines200 ? 0x01 : 0x00;
  picture.palette[3] = 0x5B;
  picture.palette[4] = 0x9A;
  picture.palette[5] = 0x3C;
  mag_fixture::MagParts parts = mag_fixture::EncodeParts(picture);
  parts.header.machineCode = machine;
  parts.header.machineFlags = flags;
  return mag_fixture::Serialise(parts);
}

codec::PngPicture Converted(const std::vector<uint8_t>& mag, const std::vector<std::string>& options = {}) {
  mag_fixture::FixtureDir dir;
  std::vector<std::string> args = {"-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir.Write("PIC.MAG", mag));
  std::ostringstream out, err;
  EXPECT_EQ(RunTopng(args, out, err, false), 0) << err.str();
  codec::PngPicture png;
  std::string error;
  EXPECT_TRUE(codec::DecodePng(tool_test::ReadBytes(dir.path() + "/PIC.png"), &png, &error)) << error;
  return png;
}

TEST(MagMachineTest, EachMachineBytesColoursAndShape) {
  struct Case {
    uint8_t machine;
    bool lines200;
    codec::Rgb want;
    int height;  // of the 8 stored lines
  };
  const Case cases[] = {
      {0x00, false, {0x99, 0x55, 0x33}, 8},  {0x00, true, {0x99, 0x55, 0x33}, 16},
      {0x62, true, {0x99, 0x55, 0x33}, 16},  {0x70, false, {0x99, 0x55, 0x33}, 8},
      {0x88, false, {0x9C, 0x59, 0x39}, 8},  {0x88, true, {0x99, 0x55, 0x33}, 16},
      {0x03, false, {0x92, 0x49, 0x24}, 8},  {0x68, false, {0x9A, 0x59, 0x38}, 8},
      {0x68, true, {0x9A, 0x59, 0x38}, 8},   {0x80, false, {0x9A, 0x5B, 0x3C}, 16},
      {0x99, true, {0x9A, 0x5B, 0x3C}, 8},   {0x42, true, {0x99, 0x55, 0x33}, 16},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> mag = MachineFile(c.machine, 0, c.lines200);
    const codec::PngPicture png = Converted(mag);
    const std::string name = std::to_string(c.machine) + (c.lines200 ? " 200-line" : "");
    EXPECT_EQ(png.width, 16) << name;
    EXPECT_EQ(png.height, c.height) << name;
    EXPECT_EQ(codec::PixelColours(png).at(0), c.want) << name;
    // The stored bytes, whatever the machine.
    EXPECT_EQ(codec::PixelColours(Converted(mag, {"--palette=8bit"})).at(0), (codec::Rgb{0x9A, 0x5B, 0x3C})) << name;
  }
}

TEST(MagMachineTest, EachMsxScreenModesShape) {
  struct Case {
    uint8_t mode;
    int width, height;  // of a 16 x 8 picture
  };
  const Case cases[] = {{0x00, 16, 8},  {0x14, 16, 8},  {0x54, 16, 8},  {0x04, 16, 16}, {0x10, 32, 8},
                        {0x50, 32, 8},  {0x20, 16, 8},  {0x24, 8, 8},   {0x40, 16, 8},  {0x44, 8, 8},
                        {0x60, 32, 8},  {0x64, 32, 16}, {0x03, 16, 8},  {0x47, 8, 8}};
  for (const Case& c : cases) {
    const codec::PngPicture png = Converted(MachineFile(0x03, c.mode, false, mag_fixture::Gradient(16, 8)));
    EXPECT_EQ(png.width, c.width) << int{c.mode};
    EXPECT_EQ(png.height, c.height) << int{c.mode};
  }
}

// The bytes of an MSX screen begin at the first whole column: a picture
// whose first pixel is 3 is read from pixel 0, 19 pixels (10 bytes, the last
// half in the picture) to its last at 18.
TEST(MagMachineTest, AnMsxScreensBytesBeginAtTheFirstWholeColumn) {
  struct Case {
    uint8_t mode;
    int width;
  };
  const Case cases[] = {{0x60, 40}, {0x44, 9}, {0x40, 18}, {0x00, 16}};
  mag_fixture::Picture picture = mag_fixture::Gradient(16, 8);
  picture.x0 = 3;
  for (const Case& c : cases) {
    EXPECT_EQ(Converted(MachineFile(0x03, c.mode, false, picture)).width, c.width) << int{c.mode};
  }
}

// Bytes of known YJK meaning: Y 10 in every byte, K 5 (bytes 0 and 1) and
// J -3 (bytes 2 and 3): red 7, green 15, blue (50 + 6 - 5 + 2) / 4 = 13, in
// 5 bits. A byte with bit 3 set is palette number 9 in screen 11 and a Y of
// 19 in screen 12.
TEST(MagMachineTest, YjkBytesAreColoursAndScreen11sPaletteNumbers) {
  mag_fixture::Picture picture = mag_fixture::Filled(8, 2, 0);
  picture.pixels = {5, 5, 5, 0, 5, 5, 5, 7,  // bytes 55h 50h 55h 57h
                    9, 13, 5, 0, 5, 5, 5, 7};  // 9Dh 50h 55h 57h
  picture.palette[27] = 0x21;  // colour 9: green
  picture.palette[28] = 0xE5;  // red
  picture.palette[29] = 0x60;  // blue
  const codec::Rgb yjk{0x39, 0x7B, 0x6B};
  const std::vector<codec::Rgb> screen12 = {yjk, yjk, yjk, yjk, {0x84, 0xC6, 0xC6}, yjk, yjk, yjk};
  EXPECT_EQ(codec::PixelColours(Converted(MachineFile(0x03, 0x44, false, picture))), screen12);
  const std::vector<codec::Rgb> screen11 = {yjk, yjk, yjk, yjk, {0xFF, 0x24, 0x6D}, yjk, yjk, yjk};
  EXPECT_EQ(codec::PixelColours(Converted(MachineFile(0x03, 0x24, false, picture))), screen11);
  // Screen 11 at 0x20 shows each pixel twice as wide.
  const std::vector<codec::Rgb> wide = codec::PixelColours(Converted(MachineFile(0x03, 0x20, false, picture)));
  ASSERT_EQ(wide.size(), 16u);
  for (size_t i = 0; i < wide.size(); ++i) EXPECT_EQ(wide[i], screen11[i / 2]) << i;
}

// Screen 6: a byte holds four pixels of two bits, the leftmost on top.
TEST(MagMachineTest, Screen6HasFourPixelsAByte) {
  mag_fixture::Picture picture = mag_fixture::Filled(2, 1, 0);
  picture.pixels = {0x1, 0xB};  // the byte 1Bh: pixels 0, 1, 2, 3
  mag_fixture::MagParts parts = mag_fixture::EncodeParts(picture);
  parts.header.machineCode = 0x03;
  parts.header.machineFlags = 0x60;
  const codec::PngPicture png = Converted(mag_fixture::Serialise(parts));
  ASSERT_EQ(png.width, 4);
  const std::vector<codec::Rgb> colours = codec::PixelColours(png);
  codec::MagFile file = codec_test::Parse(mag_fixture::Serialise(parts));
  for (int i = 0; i < 4; ++i) {
    const codec::Rgb stored = file.palette[i];
    const auto three = [](uint8_t v) { return static_cast<uint8_t>((v & 0xE0) | (v & 0xE0) >> 3 | (v & 0xC0) >> 6); };
    EXPECT_EQ(colours[i], (codec::Rgb{three(stored.r), three(stored.g), three(stored.b)})) << i;
  }
}

TEST(MagMachineTest, AnUnknownMsxModeIsRefusedByName) {
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("PIC.MAG", MachineFile(0x03, 0x0C, false));
  std::ostringstream out, err;
  EXPECT_EQ(RunTopng({"-q", path}, out, err, false), 2);
  EXPECT_NE(err.str().find("an MSX picture in screen mode 0Ch, which this reader does not know"), std::string::npos)
      << err.str();
  std::ostringstream checked, checkErr;
  EXPECT_EQ(RunCheck({path}, checked, checkErr), 2);
  EXPECT_NE(checked.str().find("screen mode 0Ch"), std::string::npos) << checked.str();
  std::ostringstream thumb, thumbErr;
  EXPECT_EQ(RunThumbnail({path, dir.path() + "/t.png"}, thumb, thumbErr), 2);
  EXPECT_NE(thumbErr.str().find("screen mode 0Ch"), std::string::npos) << thumbErr.str();
}

// A 16-colour picture one stored pixel wide holds no byte of YJK: the
// commands refuse it by that reason, where a picture of no dots would fail
// later with none, or pass as a picture of nothing.
TEST(MagMachineTest, AYjkPictureWithNoWholeByteIsRefusedByThatReason) {
  mag_fixture::FixtureDir dir;
  for (const uint8_t mode : {0x20, 0x24, 0x40, 0x44}) {
    const std::string path = dir.Write("PIC.MAG", MachineFile(0x03, mode, false, mag_fixture::Filled(1, 8, 1)));
    const std::string reason = "too narrow for its screen mode";
    std::ostringstream out, err;
    EXPECT_EQ(RunTopng({"-q", path}, out, err, false), 2) << int{mode};
    EXPECT_NE(err.str().find(reason), std::string::npos) << int{mode} << ": " << err.str();
    std::ostringstream checked, checkErr;
    EXPECT_EQ(RunCheck({path}, checked, checkErr), 2) << int{mode};
    EXPECT_NE(checked.str().find(reason), std::string::npos) << int{mode} << ": " << checked.str();
    std::ostringstream thumb, thumbErr;
    EXPECT_EQ(RunThumbnail({path, dir.path() + "/t.png"}, thumb, thumbErr), 2) << int{mode};
  }
}

TEST(MagMachineTest, InfoNamesTheMachineAndMode) {
  struct Case {
    uint8_t machine, flags;
    const char* want;
  };
  const Case cases[] = {
      {0x00, 0, "  shown as     PC-98, 4 bits a channel, square pixels\n"},
      {0x68, 0, "  shown as     X68000, 5 bits a channel and an intensity bit, square pixels\n"},
      {0x03, 0x20, "  shown as     MSX, screen mode 20h (screen 11, YJK and palette), 3 bits a channel, pixels twice "
                   "as wide as tall\n"},
      {0x03, 0x64, "  shown as     MSX, screen mode 64h (screen 6, 4 colours), 3 bits a channel, pixels twice as tall "
                   "as wide\n"},
      {0x80, 0, "  shown as     PC-8001, 8 bits a channel, pixels twice as tall as wide\n"},
  };
  for (const Case& c : cases) {
    mag_fixture::FixtureDir dir;
    const std::string path = dir.Write("PIC.MAG", MachineFile(c.machine, c.flags, false));
    std::ostringstream out, err;
    EXPECT_EQ(RunInfo({path}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find(c.want), std::string::npos) << out.str();
  }
}

// A picture the PC-98 reads shows the same through --screen; an MSX
// screen of its own has no PC-98 screen to give.
TEST(MagMachineTest, TheWholeScreenIsThePc98s) {
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("PIC.MAG", MachineFile(0x03, 0x44, false));
  std::ostringstream out, err;
  EXPECT_EQ(RunTopng({"-q", "--screen", path}, out, err, false), 2);
  EXPECT_NE(err.str().find("the whole screen is the PC-98's"), std::string::npos) << err.str();
  const codec::PngPicture png = Converted(MachineFile(0x68, 0, false), {"--screen"});
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(codec::PixelColours(png).at(0), (codec::Rgb{0x9A, 0x59, 0x38}));
}

}  // namespace
}  // namespace magtool
