// mag frompng: colour numbering, the colour limit and --quantize, and round
// trips through the built tool: PNG in, MAG out, PNG back with the same
// pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "frompng.h"
#include "mag_fixture.h"
#include "png_file.h"
#include "tool_run.h"

namespace magtool {
using namespace codec;
namespace {

// Takes levels 0 to 15 and spreads them over a byte: 15 * 17 = 255, so both ends of the range are
// exact.
constexpr Rgb Level(int r, int g, int b) {
  return {static_cast<uint8_t>(r * 17), static_cast<uint8_t>(g * 17), static_cast<uint8_t>(b * 17)};
}

// A picture given as colours, colour i of the list at pixel i mod its size
// along a diagonal pattern.
std::vector<Rgb> Pattern(int width, int height, const std::vector<Rgb>& colours) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y) {
    // The colour changes every 3 columns and every 2 rows: x = 7, y = 5 gives 2 + 2 = colour 4. A
    // picture must be large enough to reach the whole list; at 64 columns x / 3 runs to 21, so the
    // first row already holds 17 colours.
    for (int x = 0; x < width; ++x) pixels.push_back(colours[(x / 3 + y / 2) % colours.size()]);
  }
  return pixels;
}

// Red alone keeps the first 16 colours apart. Colour 16 has red 0 and green 0 like colour 0, but
// blue 5, so Levels(17) really holds 17 colours. Blue stays within level 15 for counts up to 64.
std::vector<Rgb> Levels(int count) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i) colours.push_back(Level(i % 16, (i * 7) % 16, i / 16 * 5));
  return colours;
}

PngPicture RgbPicture(int width, int height, const std::vector<Rgb>& pixels) {
  PngPicture png;
  png.width = width;
  png.height = height;
  png.rgb = pixels;
  return png;
}

TEST(ColourNumbersTest, KeepsAPalettePngsNumbering) {
  PngPicture png;
  png.width = 4;
  png.height = 1;
  png.indexed = true;
  png.palette = {Level(1, 1, 1), Level(2, 2, 2), Level(3, 3, 3), Level(4, 4, 4)};
  // Index 1 is unused, yet 2 and 3 are expected back unchanged: while the indices are below 16,
  // gaps are not closed.
  png.indices = {3, 0, 3, 2};
  EncodeInput input;
  std::string error;
  ASSERT_TRUE(ToColourNumbers(png, false, &input, &error)) << error;
  EXPECT_EQ(input.pixels, (std::vector<uint8_t>{3, 0, 3, 2}));
  EXPECT_EQ(input.palette[3], Level(4, 4, 4));
  // Indices past 15 are packed down in their order.
  png.palette.resize(256, Level(9, 9, 9));
  png.palette[200] = Level(15, 0, 0);
  // Only 3 and 200 occur, so they become 0 and 1, and their palette entries move with them.
  png.indices = {200, 3, 3, 200};
  ASSERT_TRUE(ToColourNumbers(png, false, &input, &error)) << error;
  EXPECT_EQ(input.pixels, (std::vector<uint8_t>{1, 0, 0, 1}));
  EXPECT_EQ(input.palette[1], Level(15, 0, 0));
}

TEST(ColourNumbersTest, NumbersRgbColoursInAscendingOrder) {
  // In ascending order these are black, blue 9 and white, hence 0, 1 and 2; numbering by first
  // appearance would make white 0.
  const std::vector<Rgb> pixels = {Level(15, 15, 15), Level(0, 0, 0), Level(0, 0, 9), Level(15, 15, 15)};
  EncodeInput input;
  std::string error;
  ASSERT_TRUE(ToColourNumbers(RgbPicture(4, 1, pixels), false, &input, &error)) << error;
  EXPECT_EQ(input.pixels, (std::vector<uint8_t>{2, 0, 1, 2}));
  EXPECT_EQ(input.palette[0], Level(0, 0, 0)) << "black is colour 0";
}

TEST(ColourNumbersTest, RefusesMoreThanSixteenColoursUnlessQuantizing) {
  const std::vector<Rgb> pixels = Pattern(64, 32, Levels(17));
  EncodeInput input;
  std::string error;
  EXPECT_FALSE(ToColourNumbers(RgbPicture(64, 32, pixels), false, &input, &error));
  EXPECT_EQ(error, "the picture has 17 colours, more than 16 (--quantize reduces them to 16)");

  // A smooth ramp of 4096 colours reduces to at most 16 on the display's
  // levels, and its mean colour stays near the original's.
  std::vector<Rgb> ramp;
  // Steps of 4 over 64 x 64 pixels give 4096 different pairs of red and green, each up to 252,
  // while blue stays fixed.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ramp.push_back({static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4), 128});
  }
  ASSERT_TRUE(ToColourNumbers(RgbPicture(64, 64, ramp), true, &input, &error)) << error;
  long sumWant = 0, sumHave = 0;
  for (size_t i = 0; i < ramp.size(); ++i) {
    // An ASSERT, because a number of 16 or more must not index the palette on the next line.
    ASSERT_LT(input.pixels[i], 16);
    const Rgb have = input.palette[input.pixels[i]];
    EXPECT_EQ(have.r % 17, 0);
    sumWant += ramp[i].r + ramp[i].g;
    sumHave += have.r + have.g;
  }
  // Red plus green averages 252 over the ramp, so the tolerance allows a drift of about 7.5. The
  // cast keeps the division from truncating to an integer.
  EXPECT_NEAR(static_cast<double>(sumHave) / sumWant, 1.0, 0.03);
}

// Round trips through build/mag: frompng, then topng of the result.
class FrompngRoundTrip : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;

  // A failed write is recorded but does not end the test: the path is returned all the same, and
  // the steps that use it still run.
  std::string WritePngFile(const std::string& name, const IndexedImage& image) {
    const std::string path = dir.path() + "/" + name;
    std::string error;
    EXPECT_TRUE(WritePng(path, image, &error)) << error;
    return path;
  }
  // Reduces the PNG to one colour per pixel, so two files compare equal even when their palettes
  // are numbered differently.
  std::vector<Rgb> ReadBack(const std::string& png) {
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png, &picture, &error)) << error;
    return PixelColours(picture);
  }
};

IndexedImage AsColours(int width, int height, const std::vector<Rgb>& pixels) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.rgb = pixels;
  return image;
}

IndexedImage AsPalette(int width, int height, const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.indices = indices;
  image.palette = palette;
  return image;
}

TEST_F(FrompngRoundTrip, ReadsBackPixelForPixel) {
  std::vector<uint8_t> noise(640 * 400);
  uint32_t seed = 5;
  for (uint8_t& index : noise) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same noise on every run.
    // The top four bits kept below are 0 to 15, the range of Levels(16).
    seed = seed * 1664525 + 1013904223;
    index = static_cast<uint8_t>(seed >> 28);
  }
  struct Case {
    const char* name;
    IndexedImage image;
    std::vector<std::string> options;
    std::vector<std::string> topng;
  };
  // The first list of options goes to frompng, the second to topng. The 200-line case needs both,
  // since the comparison takes in every row and the picture must come back with as many as it had.
  // With x0 at 13 and a width of 41, the picture covers columns 13 to 53, so neither edge lies on
  // a multiple of 8.
  const std::vector<Case> cases = {
      {"palette PNG", AsPalette(64, 40, std::vector<uint8_t>(64 * 40, 2), Levels(16)), {}, {}},
      {"RGB", AsColours(100, 30, Pattern(100, 30, Levels(16))), {}, {}},
      {"200 lines", AsColours(640, 200, Pattern(640, 200, Levels(7))), {"--lines200"}, {"--lines=native"}},
      {"x0 not on 8 pixels", AsColours(41, 17, Pattern(41, 17, Levels(5))), {"--x0", "13", "--y0=7"}, {}},
      {"one colour", AsColours(640, 400, std::vector<Rgb>(640 * 400, Level(3, 9, 12))), {}, {}},
      {"16 colours of noise", AsPalette(640, 400, noise, Levels(16)), {}, {}},
  };
  for (const Case& c : cases) {
    const std::string png = WritePngFile("IN.png", c.image);
    const std::string mag = dir.path() + "/OUT.MAG";
    // All cases write the same OUT.MAG, so each must replace the one before. For the same reason a
    // failed run ends the test below: going on would decode the previous case's file.
    std::vector<std::string> args = {"frompng", "--force", "-o", mag};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(png);
    const tool_test::Run encoded = tool_test::RunMag(args);
    ASSERT_EQ(encoded.status, 0) << c.name << ": " << encoded.err;
    EXPECT_EQ(tool_test::RunMag({"check", "-q", mag}).status, 0) << c.name;
    std::vector<std::string> back = {"topng", "-f", "-o", dir.path() + "/back"};
    back.insert(back.end(), c.topng.begin(), c.topng.end());
    back.push_back(mag);
    const tool_test::Run decoded = tool_test::RunMag(back);
    ASSERT_EQ(decoded.status, 0) << c.name << ": " << decoded.err;
    // The input PNG is read back as well, so both sides pass through the same reader and differ
    // only by the trip through MAG.
    EXPECT_EQ(ReadBack(dir.path() + "/back/OUT.png"), ReadBack(png)) << c.name;
  }
}

TEST_F(FrompngRoundTrip, RefusesWhatItCannotEncode) {
  struct Case {
    const char* name;
    IndexedImage image;
    std::vector<std::string> options;
    const char* want;
  };
  // The size cases miss by one: 41 + 600 = 641 columns against 640, and 201 rows against 200.
  const std::vector<Case> cases = {
      {"17 colours", AsColours(64, 8, Pattern(64, 8, Levels(17))), {}, "17 colours, more than 16"},
      {"too wide at x0", AsColours(600, 8, Pattern(600, 8, Levels(2))), {"--x0", "41"}, "does not fit the 640 x 400"},
      {"too tall for 200 lines", AsColours(8, 201, Pattern(8, 201, Levels(2))), {"--lines200"},
       "does not fit the 640 x 200"},
      {"comment with 1Ah", AsColours(8, 1, Pattern(8, 1, Levels(2))), {"--comment", "a\x1a"}, "byte 1Ah"},
      {"comment beyond Shift-JIS", AsColours(8, 1, Pattern(8, 1, Levels(2))), {"--comment", "\xf0\x9f\x98\x80"},
       "Shift-JIS cannot hold"},
  };
  for (const Case& c : cases) {
    const std::string png = WritePngFile("IN.png", c.image);
    std::vector<std::string> args = {"frompng", "-o", dir.path() + "/OUT.MAG"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(png);
    const tool_test::Run run = tool_test::RunMag(args);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.want), std::string::npos) << c.name << ": have " << run.err << ", want " << c.want;
    // A file left by one case would make the next fail for an existing output instead of its own
    // reason. Removing a file that is not there is no error.
    std::filesystem::remove(dir.path() + "/OUT.MAG");
  }
  // The tool's own executable serves as an input that exists but is no PNG.
  const tool_test::Run notPng = tool_test::RunMag({"frompng", "-o", dir.path() + "/X.MAG", tool_test::MagPath()});
  EXPECT_EQ(notPng.status, 2);
  EXPECT_NE(notPng.err.find("not a PNG file"), std::string::npos) << notPng.err;
}

TEST_F(FrompngRoundTrip, KeepsAnExistingMagFileUnlessForced) {
  const std::string png = WritePngFile("PIC.png", AsColours(8, 8, Pattern(8, 8, Levels(3))));
  const std::string mag = dir.Write("PIC.MAG", {'o', 'l', 'd'});
  // Without -o the output is PIC.MAG beside the PNG, so both forms meet the same file and give the
  // same message. The first list spells out its type because the loop cannot deduce one from bare
  // braces.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"frompng", png}, {"frompng", "-o", mag, png}}) {
    const tool_test::Run kept = tool_test::RunMag(args);
    EXPECT_EQ(kept.status, 2);
    EXPECT_EQ(kept.err, "mag frompng: " + png + ": " + mag + " exists already; -f replaces it\n");
    EXPECT_EQ(tool_test::ReadBytes(mag), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
  EXPECT_EQ(tool_test::RunMag({"frompng", "-f", "-o", mag, png}).status, 0);
  // The old three bytes are no MAG file, so a passing check shows that they were replaced.
  EXPECT_EQ(tool_test::RunMag({"check", "-q", mag}).status, 0);
}

TEST_F(FrompngRoundTrip, QuantizesManyColoursToAFileThatChecks) {
  std::vector<Rgb> photo;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      photo.push_back({static_cast<uint8_t>(x * 255 / 319), static_cast<uint8_t>(y * 255 / 199),
                       static_cast<uint8_t>((x + y) % 256)});
    }
  }
  const std::string png = WritePngFile("PHOTO.png", AsColours(320, 200, photo));
  const std::string mag = dir.path() + "/PHOTO.MAG";
  ASSERT_EQ(tool_test::RunMag({"frompng", "--quantize", "-o", mag, png}).status, 0);
  ASSERT_EQ(tool_test::RunMag({"topng", "-o", dir.path() + "/back", mag}).status, 0);
  const std::vector<Rgb> back = ReadBack(dir.path() + "/back/PHOTO.png");
  // Gives std::set an integer to order by: (1, 2, 3) becomes 65536 + 512 + 3 = 66051.
  auto packed = [](Rgb c) { return c.r << 16 | c.g << 8 | c.b; };
  std::set<int> colours;
  for (Rgb c : back) colours.insert(packed(c));
  EXPECT_LE(colours.size(), 16u);
  EXPECT_GE(colours.size(), 8u) << "a varied picture keeps most of its 16 colours";
}

}  // namespace
}  // namespace magtool
