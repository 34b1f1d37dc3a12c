// Pi pictures made by the test encoder, whose truth is known: decoded pixel
// for pixel through every code of the format, converted by the tool with the
// saving machine's colours and shape, and damaged files converted as far as
// they go with the reason named.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "check.h"
#include "info.h"
#include "mag_fixture.h"
#include "picture_file.h"
#include "pi_decode.h"
#include "pi_fixture.h"
#include "png_bytes.h"
#include "tool_run.h"
#include "topng.h"

namespace magtool {
namespace {

using pi_fixture::Picture;

codec::DecodedPicture Decoded(const std::vector<uint8_t>& bytes) {
  codec::DecodedPicture picture;
  std::string error;
  EXPECT_TRUE(codec::DecodePicture(bytes, false, &picture, &error)) << error;
  return picture;
}

TEST(PiTest, DecodesWhatTheEncoderWroteThroughEveryCode) {
  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {
      {"mixed, 4 bits, odd width", pi_fixture::Mixed(37, 48, 4)},
      {"mixed, 8 bits, odd width", pi_fixture::Mixed(61, 48, 8)},
      {"mixed, 4 bits, even width", pi_fixture::Mixed(64, 30, 4)},
      {"noise, 4 bits", pi_fixture::Noise(33, 9, 4, 1)},
      {"noise, 8 bits", pi_fixture::Noise(32, 9, 8, 2)},
      {"flat, one long copy", pi_fixture::Flat(640, 400, 4, 9)},
      {"one pixel", pi_fixture::Flat(1, 1, 4, 5)},
      {"one column", pi_fixture::Mixed(1, 40, 4)},
      {"one row", pi_fixture::Noise(15, 1, 8, 3)},
  };
  pi_fixture::Codes all;
  for (const Case& c : cases) {
    pi_fixture::Codes codes;
    const codec::DecodedPicture picture = Decoded(pi_fixture::EncodePi(c.picture, &codes));
    EXPECT_EQ(picture.width, c.picture.width) << c.name;
    EXPECT_EQ(picture.height, c.picture.height) << c.name;
    EXPECT_EQ(picture.pixels, c.picture.pixels) << c.name;
    for (int i = 0; i < 5; ++i) all.positions[i] += codes.positions[i];
    all.literalChains += codes.literalChains;
    all.chainedPairs += codes.chainedPairs;
    all.firstLeftOfFour += codes.firstLeftOfFour;
    all.longestCopy = std::max(all.longestCopy, codes.longestCopy);
  }
  // The pictures call for every code, so each was decoded above.
  for (int i = 0; i < 5; ++i) EXPECT_GT(all.positions[i], 0) << "position " << i;
  EXPECT_GT(all.firstLeftOfFour, 0);
  EXPECT_GT(all.literalChains, 0);
  EXPECT_GT(all.chainedPairs, 0);
  EXPECT_GE(all.longestCopy, 640u * 400 / 2 - 1);
}

// The PNG `mag topng` writes of the file, as colours.
codec::PngPicture Converted(const std::vector<uint8_t>& pi, const std::vector<std::string>& options = {}) {
  mag_fixture::FixtureDir dir;
  std::vector<std::string> args = {"-q"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(dir.Write("PIC.PI", pi));
  std::ostringstream out, err;
  EXPECT_EQ(RunTopng(args, out, err, false), 0) << err.str();
  codec::PngPicture png;
  std::string error;
  EXPECT_TRUE(codec::DecodePng(tool_test::ReadBytes(dir.path() + "/PIC.png"), &png, &error)) << error;
  return png;
}

// One stored colour, 0x9A 0x5B 0x3C, as each machine's DAC showed it, and
// the machines' pixel shapes.
TEST(PiTest, TopngShowsTheSavingMachinesColoursAndShape) {
  struct Case {
    const char* machine;
    bool tall;  // aspect 2:1
    codec::Rgb want;
    int height;
  };
  const Case cases[] = {
      {"PC98", false, {0x99, 0x55, 0x33}, 3},  {"PC98", true, {0x99, 0x55, 0x33}, 6},
      {"PC88", false, {0x99, 0x55, 0x33}, 6},  {"PC80", false, {0x9A, 0x5B, 0x3C}, 6},
      {"X68K", true, {0x9A, 0x59, 0x38}, 3},   {"TOWN", false, {0x9C, 0x5A, 0x39}, 3},
      {"MSX2", false, {0x92, 0x49, 0x24}, 3},  {"MSX2", true, {0x92, 0x49, 0x24}, 6},
      {"PCVA", false, {0x9C, 0x59, 0x39}, 3},  {"PCVA", true, {0x99, 0x55, 0x33}, 6},
      {"ABCD", false, {0x99, 0x55, 0x33}, 3},
  };
  for (const Case& c : cases) {
    Picture picture = pi_fixture::Flat(5, 3, 4, 1);
    picture.palette[1] = {0x9A, 0x5B, 0x3C};
    picture.machine = c.machine;
    picture.aspectN = c.tall ? 2 : 1;
    const codec::PngPicture png = Converted(pi_fixture::EncodePi(picture));
    EXPECT_EQ(png.width, 5) << c.machine;
    EXPECT_EQ(png.height, c.height) << c.machine << (c.tall ? " tall" : "");
    EXPECT_EQ(codec::PixelColours(png).at(0), c.want) << c.machine << (c.tall ? " tall" : "");
    // --palette=8bit gives the stored bytes, whatever the machine.
    EXPECT_EQ(codec::PixelColours(Converted(pi_fixture::EncodePi(picture), {"--palette=8bit"})).at(0),
              (codec::Rgb{0x9A, 0x5B, 0x3C}))
        << c.machine;
  }
}

// A file that stores no palette (mode bit 7) means the default one, and
// its stream follows the size at once.
TEST(PiTest, AFileWithoutAPaletteHasTheDefaultOne) {
  Picture picture = pi_fixture::Mixed(16, 8, 4);
  picture.palette.clear();
  const codec::DecodedPicture decoded = Decoded(pi_fixture::EncodePi(picture));
  EXPECT_EQ(decoded.pixels, picture.pixels);
  ASSERT_EQ(decoded.palette.size(), 16u);
  EXPECT_EQ(decoded.palette[0], (codec::Rgb{0, 0, 0}));
  EXPECT_EQ(decoded.palette[7], (codec::Rgb{255, 255, 255}));
  EXPECT_EQ(decoded.palette[2], (codec::Rgb{255, 0, 0}));
  EXPECT_EQ(decoded.palette[4], (codec::Rgb{0, 255, 0}));
  picture = pi_fixture::Noise(9, 4, 8, 5);
  picture.palette.clear();
  EXPECT_EQ(Decoded(pi_fixture::EncodePi(picture)).pixels, picture.pixels);
}

// Every way the header may be written: no 1Ah, an extension block, a long
// comment.
TEST(PiTest, ReadsEachHeaderLayout) {
  Picture picture = pi_fixture::Mixed(19, 12, 4);
  picture.commentEnd = false;
  EXPECT_EQ(Decoded(pi_fixture::EncodePi(picture)).pixels, picture.pixels);
  picture.commentEnd = true;
  picture.extension.assign(300, 0xEE);
  picture.comment = std::string(500, 'c');
  EXPECT_EQ(Decoded(pi_fixture::EncodePi(picture)).pixels, picture.pixels);
}

// A file cut anywhere: refused with the reason inside the header and the
// palette, converted as far as the stream goes behind them, its decoded
// pixels the truth up to where check says the stream ends, zeros after.
TEST(PiTest, ACutFileConvertsAsFarAsItGoes) {
  const Picture picture = pi_fixture::Mixed(23, 20, 4);
  const std::vector<uint8_t> whole = pi_fixture::EncodePi(picture);
  const size_t streamAt = whole.size() - (whole.size() - (2 + 4 + 2 + 10 + 4 + 48));
  for (size_t size = 0; size < whole.size(); ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    codec::DecodedPicture decoded;
    std::string error;
    const bool ok = codec::DecodePicture(cut, false, &decoded, &error);
    if (size < streamAt) {
      EXPECT_FALSE(ok) << size;
      EXPECT_FALSE(error.empty()) << size;
      continue;
    }
    ASSERT_TRUE(ok) << size << ": " << error;
    codec::PiFile file;
    ASSERT_TRUE(codec::ParsePiFile(cut, &file, &error));
    codec::DecodedPicture again;
    codec::PiStreamEnd end;
    ASSERT_TRUE(codec::DecodePi(file, false, &again, &error, &end));
    EXPECT_FALSE(end.damage.empty()) << size;
    for (size_t i = 0; i < decoded.pixels.size(); ++i) {
      ASSERT_EQ(decoded.pixels[i], i < end.pixels ? picture.pixels[i] : 0) << size << " at " << i;
    }
    std::vector<Finding> findings;
    ASSERT_TRUE(FindingsOfBytes(cut, &findings, &error));
    EXPECT_TRUE(findings.at(0).fault && findings[0].text.find("the bit stream ends after") == 0) << size;
  }
}

TEST(PiTest, RefusesWhatItCannotDecodeWithTheReason) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* want;
  };
  // The header of a picture with a 4-letter comment: "Pi", "TEST", 1Ah, 0,
  // then mode at 8, bits a pixel at 11, width at 18, height at 20.
  const Case cases[] = {
      {"no 0 after the comment", [](std::vector<uint8_t>& b) { b.resize(7); }, "the file ends inside the comment"},
      {"cut in the header", [](std::vector<uint8_t>& b) { b.resize(15); }, "the file ends inside the header"},
      {"cut in the palette", [](std::vector<uint8_t>& b) { b.resize(40); }, "the file ends inside the palette"},
      {"5 bits a pixel", [](std::vector<uint8_t>& b) { b[11] = 5; }, "5 bits a pixel; Pi pictures have 4 or 8"},
      {"no width", [](std::vector<uint8_t>& b) { b[18] = b[19] = 0; }, "the picture has no pixels"},
      {"too large", [](std::vector<uint8_t>& b) { b[18] = b[19] = b[20] = b[21] = 0xFF; }, "too large to decode"},
  };
  const std::vector<uint8_t> good = pi_fixture::EncodePi(pi_fixture::Mixed(8, 8, 4));
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    codec::DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(codec::DecodePicture(bytes, false, &picture, &error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": " << error;
  }
}

TEST(PiTest, InfoAndCheckDescribeIt) {
  Picture picture = pi_fixture::Mixed(24, 10, 8);
  picture.machine = "X68K";
  picture.comment = "A\"B";
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("PIC.PI", pi_fixture::EncodePi(picture));
  std::ostringstream out, err;
  EXPECT_EQ(RunInfo({path}, out, err), 0) << err.str();
  for (const char* want : {"  signature    Pi\n", "  comment      \"A\"B\"\n", "  machine      \"X68K\"\n",
                           "  shown as     X68000, 5 bits a channel and an intensity bit, square pixels\n",
                           "  colours      256 (8 bits a pixel)\n", "  picture      24 x 10 pixels\n",
                           "note: a Pi picture: the tool and the plug-ins read it"}) {
    EXPECT_NE(out.str().find(want), std::string::npos) << want << "\n" << out.str();
  }
  std::ostringstream json, jsonErr;
  EXPECT_EQ(RunInfo({"--json", path}, json, jsonErr), 0);
  for (const char* want : {"\"passesCheck\": true, \"format\": \"Pi\", \"viewerShowsFormat\": false, \"signature\": \"Pi\"", "\"machine\": \"X68K\"",
                           "\"shownAs\": {\"machine\": \"X68000\"", "\"bitsPerPixel\": 8",
                           "\"picture\": {\"width\": 24, \"height\": 10}"}) {
    EXPECT_NE(json.str().find(want), std::string::npos) << want << "\n" << json.str();
  }
  std::ostringstream checked, checkErr;
  EXPECT_EQ(RunCheck({path}, checked, checkErr), 0) << checked.str();
}

// A folder stands for its .PI files as for its MAG files.
TEST(PiTest, AFolderWalkConvertsItsPiFiles) {
  mag_fixture::FixtureDir dir;
  const Picture picture = pi_fixture::Mixed(12, 6, 4);
  dir.Write("A.PI", pi_fixture::EncodePi(picture));
  dir.Write("b.pi", pi_fixture::EncodePi(picture));
  std::ostringstream out, err;
  EXPECT_EQ(RunTopng({"-q", dir.path()}, out, err, false), 0) << err.str();
  EXPECT_EQ(tool_test::ReadBytes(dir.path() + "/A.png").empty(), false);
  EXPECT_EQ(tool_test::ReadBytes(dir.path() + "/b.png").empty(), false);
}

}  // namespace
}  // namespace magtool
