// Decoding to colour numbers (16 and 256 colours), the screen as the viewer
// leaves it, and the rendering options of topng.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decode.h"
#include "mag_fixture.h"
#include "render.h"
#include "codec_fixtures.h"
#include "tool_run.h"

namespace codec {
namespace {

// Failures here are recorded without ending the test, as the function returns a value. Tests that
// look at the screen, directly or through Render, must pass withScreen as true.
DecodedPicture DecodeBytes(const std::vector<uint8_t>& bytes, bool withScreen = false) {
  DecodedPicture picture;
  std::string error;
  EXPECT_TRUE(DecodeMag(codec_test::Parse(bytes), withScreen, &picture, &error)) << error;
  return picture;
}

TEST(Decode16Test, GivesThePicturesPixelsWhereverItLies) {
  struct Case {
    int width, height;
    uint16_t x0, y0;
  };
  // 13 to 49 leaves both end columns of 8 pixels partly filled, 4 to 7 takes just the right half
  // of one, and (639, 399) is the last pixel of the screen.
  const Case cases[] = {{64, 16, 0, 0}, {37, 9, 13, 5}, {4, 3, 4, 0}, {1, 1, 639, 399}, {640, 400, 0, 0}};
  for (const Case& c : cases) {
    mag_fixture::Picture picture = mag_fixture::Noise(c.width, c.height, 7);
    picture.x0 = c.x0;
    picture.y0 = c.y0;
    const DecodedPicture decoded = DecodeBytes(mag_fixture::EncodeMag(picture), true);
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
    EXPECT_EQ(decoded.pixels, picture.pixels) << c.width << " x " << c.height << " at " << c.x0 << ", " << c.y0;
    // On the screen the picture lies at (x0, y0), the rest colour 0.
    for (int y = 0; y < kScreenLines; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inside = x >= c.x0 && y >= c.y0 && x < c.x0 + c.width && y < c.y0 + c.height;
        const int want = inside ? picture.pixels[(y - c.y0) * c.width + (x - c.x0)] : 0;
        ASSERT_EQ(decoded.screen[y * kScreenWidth + x], want) << "screen pixel " << x << ", " << y;
      }
    }
  }
}

TEST(Decode16Test, ScreenWrapsAPictureBelowTheLastLineAsTheViewerDoes) {
  mag_fixture::Picture picture = mag_fixture::Gradient(16, 20);
  picture.x0 = 64;
  // 390 + 10 = 400, so the first 10 lines fit and the other 10 run past the bottom.
  picture.y0 = 390;
  const DecodedPicture decoded = DecodeBytes(mag_fixture::EncodeMag(picture), true);
  EXPECT_EQ(decoded.pixels, picture.pixels) << "the rectangle holds the picture itself";
  // Line 10 of the picture goes on at plane offset 0: the top left, not x0.
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(decoded.screen[x], picture.pixels[10 * 16 + x]) << x;
    EXPECT_EQ(decoded.screen[kScreenWidth + x], picture.pixels[11 * 16 + x]) << x;
  }
}

TEST(Decode16Test, RefusesWhatTheDecoderCannotLayOut) {
  struct Case {
    const char* name;
    uint16_t x0, x1, y0, y1;
    const char* want;
  };
  // An x1 of 1031 lies in column 1031 / 8 = 128 counted from 0, which makes 129 columns.
  const Case cases[] = {
      {"129 columns", 0, 1031, 0, 0, "129 columns of 8 pixels"},
      {"first line below the screen", 0, 7, 400, 400, "starts below the screen"},
      {"x1 left of x0", 9, 0, 0, 0, "empty"},
      {"y1 above y0", 0, 7, 5, 4, "empty"},
  };
  for (const Case& c : cases) {
    // Only the rectangle in the header is altered; the areas stay those of a valid 8 x 1 picture,
    // so the refusal has to come from the coordinates.
    mag_fixture::MagParts parts = mag_fixture::EncodeParts(mag_fixture::Filled(8, 1, 3));
    parts.header.x0 = c.x0;
    parts.header.x1 = c.x1;
    parts.header.y0 = c.y0;
    parts.header.y1 = c.y1;
    DecodedPicture picture;
    std::string error;
    // Parse expects success, so each of these files must pass the parser and be refused by
    // DecodeMag.
    EXPECT_FALSE(DecodeMag(codec_test::Parse(mag_fixture::Serialise(parts)), true, &picture, &error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": have " << error << ", want " << c.want;
  }
}

// The results are not compared with anything: a damaged file may decode or be refused, and the
// test asks only that the calls return. It finds most when run with a memory checker.
TEST(Decode16Test, SurvivesEveryTruncationAndCorruption) {
  const std::vector<uint8_t> good = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 32));
  for (size_t size = 0; size <= good.size(); size += 7) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + size);
    MagFile file;
    DecodedPicture picture;
    std::string error;
    if (ParseMagFile(cut, &file, &error)) DecodeMag(file, true, &picture, &error);
  }
  // The fixed seed makes every run try the same corruptions, so a failing round can be repeated.
  uint32_t seed = 1;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = good;
    // The first 20 bytes stay as they are, which keeps the signature at the start intact for the
    // parser.
    for (size_t i = 20; i < bytes.size(); ++i) {
      seed = seed * 1103515245 + 12345;
      // About one byte in 16 is replaced. The choice and the new value come from the upper bits,
      // because the low bits of such a generator repeat after few steps.
      if ((seed >> 16) % 16 == 0) bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    MagFile file;
    DecodedPicture picture;
    std::string error;
    if (ParseMagFile(bytes, &file, &error)) DecodeMag(file, true, &picture, &error);
  }
}

TEST(Decode256Test, GivesThePicturesBytes) {
  struct Case {
    int width, height;
    uint16_t x0, y0;
  };
  const Case cases[] = {{16, 4, 0, 0}, {13, 21, 6, 3}, {1, 1, 3, 0}, {640, 400, 0, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
    // The lines start from 0, 100, 200, 50, 150 and so on, with 0 to 2 added along them. No line
    // has a byte in common with the one above, so Make256 writes the picture's units as literals;
    // just the unit of padding left of the 13-pixel picture is copied.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / c.width) * 7 % 5 * 50 + i % 3);
    const DecodedPicture decoded = DecodeBytes(codec_test::Make256(c.width, c.height, pixels, c.x0, c.y0), true);
    EXPECT_TRUE(decoded.colours256);
    EXPECT_EQ(decoded.palette.size(), 256u);
    EXPECT_EQ(decoded.pixels, pixels) << c.width << " x " << c.height << " at " << c.x0;
    // The bottom right pixel is enough to show that the picture was placed at (x0, y0) with the
    // right width and height.
    EXPECT_EQ(decoded.screen[(c.y0 + c.height - 1) * kScreenWidth + c.x0 + c.width - 1], pixels.back());
  }
}

TEST(Decode256Test, CopiesReachBackAlongTheLines) {
  // 8 x 2 pixels: two columns of 4, four units a line. Line 0 is literal;
  // on line 1 column 0 has flag 21h (left: 2 units back, across the line's
  // start into the line above; right: the left unit) and column 1 flag 44h
  // (both units from the line above).
  std::vector<uint8_t> file = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A, 0, 0, 0, 0x80};
  // The corners x0, y0, x1, y1: 8 pixels by 2 lines.
  const uint16_t fields16[] = {0, 0, 7, 1};
  for (uint16_t field : fields16) file.insert(file.end(), {static_cast<uint8_t>(field), 0});
  // Flag A is at 32 + 768 = 800 and has 1 byte, flag B is at 801 with 2, and the pixel data is at
  // 803 with 8. All values fit in two bytes, so the loop below writes the upper two as 0.
  const uint32_t fields32[] = {800, 801, 2, 803, 8};
  for (uint32_t field : fields32) {
    file.insert(file.end(), {static_cast<uint8_t>(field), static_cast<uint8_t>(field >> 8), 0, 0});
  }
  file.resize(file.size() + 768, 0);
  file.insert(file.end(), {0x30, 0x21, 0x44, 10, 11, 12, 13, 14, 15, 16, 17});
  const DecodedPicture decoded = DecodeBytes(file);
  const std::vector<uint8_t> want = {10, 11, 12, 13, 14, 15, 16, 17, 14, 15, 14, 15, 14, 15, 16, 17};
  EXPECT_EQ(decoded.pixels, want);
}

TEST(RenderTest, LaysOutTwoHundredLinePictures) {
  mag_fixture::Picture picture = mag_fixture::Gradient(16, 3);
  picture.screenMode = 1;
  // Without black among the 16 colours, blank lines can only be drawn with a colour that Render
  // adds.
  picture.palette = mag_fixture::DistinctPalette();  // no black in it
  const DecodedPicture decoded = DecodeBytes(mag_fixture::EncodeMag(picture), true);
  struct Case {
    LineMode lines;
    bool screen;
    int width, height;
    // For each image row: the picture line it shows, or -1 for black.
    std::vector<int> rows;
  };
  // With the screen option the image has the full screen's width; its rows are still the same
  // picture lines, as the picture lies at the top left.
  const Case cases[] = {
      {LineMode::kDouble, false, 16, 6, {0, 0, 1, 1, 2, 2}},
      {LineMode::kBlank, false, 16, 6, {0, -1, 1, -1, 2, -1}},
      {LineMode::kNative, false, 16, 3, {0, 1, 2}},
      {LineMode::kDouble, true, 640, 400, {0, 0, 1, 1, 2, 2}},
      {LineMode::kBlank, true, 640, 400, {0, -1, 1, -1, 2, -1}},
      {LineMode::kNative, true, 640, 200, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const IndexedImage image = Render(decoded, {PaletteMode::kAuto, c.lines, c.screen});
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    const bool blank = c.lines == LineMode::kBlank;
    // The added black goes after the picture's colours as entry 16, the index that blank rows are
    // compared with below.
    ASSERT_EQ(image.palette.size(), blank ? 17u : 16u) << "black is added only for blank lines";
    for (size_t row = 0; row < c.rows.size(); ++row) {
      // Only the picture's own 16 pixels of each listed row are compared, also when the image is
      // 640 wide.
      for (int x = 0; x < 16; ++x) {
        const int want = c.rows[row] < 0 ? 16 : picture.pixels[c.rows[row] * 16 + x];
        ASSERT_EQ(image.indices[row * c.width + x], want) << "row " << row << " x " << x;
      }
    }
  }
}

TEST(RenderTest, ShowsRegisterLevelsOrTheFullBytes) {
  mag_fixture::Picture picture = mag_fixture::Filled(8, 1, 1);
  picture.palette[3 + 0] = 0x3C;  // colour 1: green 3Ch
  picture.palette[3 + 1] = 0xF7;  // red F7h
  picture.palette[3 + 2] = 0x08;  // blue 08h
  const DecodedPicture decoded = DecodeBytes(mag_fixture::EncodeMag(picture));
  struct Case {
    PaletteMode mode;
    Rgb want;
  };
  // A register level is the upper half of the byte, spread over both halves: 3Ch gives 3 and so
  // 33h, F7h gives FFh, 08h gives 0. For 16 colours kAuto must do the same as kRegisters.
  const Case cases[] = {{PaletteMode::kAuto, {0xFF, 0x33, 0x00}},
                        {PaletteMode::kRegisters, {0xFF, 0x33, 0x00}},
                        {PaletteMode::kFull, {0xF7, 0x3C, 0x08}}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> rgba = ToRgba(Render(decoded, {c.mode, LineMode::kDouble, false}));
    // The whole picture is colour 1, so its first pixel stands for all of them.
    const Rgb have{rgba[0], rgba[1], rgba[2]};
    EXPECT_EQ(have, c.want) << "mode " << static_cast<int>(c.mode);
    EXPECT_EQ(rgba[3], 255);
  }
}

TEST(RenderTest, TwoHundredFiftySixColoursKeepTheirBytesAndBlankLinesFallBackToColours) {
  std::vector<uint8_t> pixels = {0, 1, 2, 255};
  MagFile file = codec_test::Parse(codec_test::Make256(4, 1, pixels));
  // Make256 has no argument for 200-line mode, so the bit is set in the parsed header before
  // decoding.
  file.header.screenMode |= 1;
  DecodedPicture decoded;
  std::string error;
  ASSERT_TRUE(DecodeMag(file, false, &decoded, &error)) << error;
  const IndexedImage image = Render(decoded, {PaletteMode::kAuto, LineMode::kBlank, false});
  ASSERT_EQ(image.height, 2);
  ASSERT_FALSE(image.rgb.empty()) << "256 colours and black do not fit indices";
  // Pixel 3 has colour 255, which Make256 defines as red 255, green 0 and blue 255 / 2 = 127.
  EXPECT_EQ(image.rgb[3], (Rgb{255, 0, 127})) << "the full bytes, not register levels";
  // 4 + 2 is the third pixel of the second row, the blank line under the only picture line.
  EXPECT_EQ(image.rgb[4 + 2], (Rgb{0, 0, 0}));
}

// DecodeToRgba against the plain way to the same bytes, under every
// rendering option and with every set of instructions: the same refusal,
// or the same image.
void ExpectRgbaAsRendered(const MagFile& file, const std::string& name) {
  // 3 sets of instructions, 3 palettes, 3 line modes and 2 extents make 54 comparisons per file. A
  // failed ASSERT leaves this function only; the calling test goes on with its next file.
  for (RgbaInstructions use : {RgbaInstructions::kFastest, RgbaInstructions::kSsse3, RgbaInstructions::kPlain}) {
    for (PaletteMode palette : {PaletteMode::kAuto, PaletteMode::kRegisters, PaletteMode::kFull}) {
      for (LineMode lines : {LineMode::kDouble, LineMode::kBlank, LineMode::kNative}) {
        for (bool screen : {false, true}) {
          const RenderOptions options{palette, lines, screen};
          const std::string what = name + " instructions " + std::to_string(static_cast<int>(use)) + " palette " +
                                   std::to_string(static_cast<int>(palette)) + " lines " +
                                   std::to_string(static_cast<int>(lines)) + (screen ? " screen" : "");
          DecodedPicture picture;
          std::string plainError, fastError;
          const bool plainWorks = DecodeMag(file, screen, &picture, &plainError);
          RgbaImage fast;
          ASSERT_EQ(DecodeToRgba(file, options, &fast, &fastError, use), plainWorks) << what;
          // A file that the plain way refuses must be refused with the same error text, so broken
          // files can be passed in as well.
          if (!plainWorks) {
            EXPECT_EQ(fastError, plainError) << what;
            continue;
          }
          const IndexedImage image = Render(picture, options);
          // Width and height have to match before the bytes are read below, because the length of
          // that read comes from the expected image.
          ASSERT_EQ(fast.width, image.width) << what;
          ASSERT_EQ(fast.height, image.height) << what;
          const std::vector<uint8_t> want = ToRgba(image);
          const std::vector<uint8_t> have(fast.bytes.get(), fast.bytes.get() + want.size());
          // Finding the first difference lets the message name one pixel, at 4 bytes each, instead
          // of printing two whole images.
          const auto diff = std::mismatch(have.begin(), have.end(), want.begin());
          ASSERT_TRUE(diff.first == have.end())
              << what << ": first difference at pixel " << (diff.first - have.begin()) / 4;
        }
      }
    }
  }
}

TEST(DecodeToRgbaTest, GivesTheRenderedBytesOfRealFiles) {
  std::vector<std::string> paths;
  for (const char* sample : {"LANDSCAP.MAG", "NIGHT200.MAG", "PLASMA.MAG", "TESTCARD.MAG", "TILES.MAG"}) {
    paths.push_back(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + sample);
  }
  // The corpus is optional: when CorpusDir gives an empty path, only the samples from the source
  // tree are compared.
  const std::string corpus = tool_test::CorpusDir();
  if (!corpus.empty()) {
    for (const char* name : {"test2.mag", "ryza01.mag", "test.mag"}) paths.push_back(corpus + "/" + name);
  }
  for (const std::string& path : paths) {
    MagFile file;
    std::string error;
    ASSERT_TRUE(LoadMagFile(path, &file, &error)) << path << ": " << error;
    ExpectRgbaAsRendered(file, path);
  }
  // Comes last so that the samples are compared first; the skip only reports that the corpus files
  // were not.
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
}

TEST(DecodeToRgbaTest, GivesTheRenderedBytesOfEveryShape) {
  // Rectangles that fill their columns or not, wider than the 32 and 16
  // columns the vector paths take at once, 200-line ones, a palette without
  // black and a short one, and the file of 256 colours.
  struct Case {
    int width, height;
    uint16_t x0, y0;
    uint8_t screenMode;
  };
  const Case cases[] = {{640, 400, 0, 0, 0},  {640, 200, 0, 0, 1}, {37, 9, 13, 5, 0},  {1, 1, 639, 399, 0},
                        {392, 17, 8, 390, 1}, {264, 3, 3, 0, 0},   {1024, 2, 0, 0, 1}, {8, 1, 0, 0, 0}};
  for (const Case& c : cases) {
    mag_fixture::Picture picture = mag_fixture::Noise(c.width, c.height, 11);
    picture.x0 = c.x0;
    picture.y0 = c.y0;
    picture.screenMode = c.screenMode;
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                             std::to_string(c.x0) + ", " + std::to_string(c.y0);
    ExpectRgbaAsRendered(codec_test::Parse(mag_fixture::EncodeMag(picture)), name);
  }
  MagFile shortPalette = codec_test::Parse(mag_fixture::EncodeMag(mag_fixture::Noise(64, 4, 3)));
  // The picture is encoded with its full palette and cut afterwards, so its pixels can hold colour
  // numbers that have no entry. Both ways must treat those alike.
  shortPalette.palette.resize(5);
  ExpectRgbaAsRendered(shortPalette, "a palette of 5 colours");
  std::vector<uint8_t> pixels(13 * 21);
  // 37 is odd, so the 273 pixels run through all 256 byte values.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
  ExpectRgbaAsRendered(codec_test::Parse(codec_test::Make256(13, 21, pixels, 6, 3)), "256 colours");
}

TEST(DecodeToRgbaTest, GivesTheRenderedBytesOfBrokenFiles) {
  // Cut and corrupted files send the decoder a column at a time near the
  // end of its areas, or leave lines it cannot fill.
  const std::vector<uint8_t> good = mag_fixture::EncodeMag(mag_fixture::Noise(200, 40, 5));
  // The steps are wider than in the truncation test above, since each file that parses is rendered
  // under every option.
  for (size_t size = 0; size <= good.size(); size += 331) {
    MagFile file;
    std::string error;
    if (ParseMagFile(std::vector<uint8_t>(good.begin(), good.begin() + size), &file, &error)) {
      ExpectRgbaAsRendered(file, "cut at " + std::to_string(size));
    }
  }
  uint32_t seed = 1;
  for (int round = 0; round < 10; ++round) {
    std::vector<uint8_t> bytes = good;
    for (size_t i = 20; i < bytes.size(); ++i) {
      seed = seed * 1103515245 + 12345;
      // About one byte in 64 changes, fewer than in the corruption test above, which leaves longer
      // stretches intact between the damaged places.
      if ((seed >> 16) % 64 == 0) bytes[i] = static_cast<uint8_t>(seed >> 24);
    }
    MagFile file;
    std::string error;
    // Files that the parser refuses are passed over; those that only DecodeMag refuses still
    // count, as the errors are compared.
    if (ParseMagFile(bytes, &file, &error)) ExpectRgbaAsRendered(file, "corruption " + std::to_string(round));
  }
}

}  // namespace
}  // namespace codec
