// MAKI01 pictures: the real file against an independent decoder's output,
// generated pictures of both kinds and every shape through the decoder,
// damaged files decoded as far as they go, and the RGBA way against the
// plain one.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "maki01_decode.h"
#include "maki_fixture.h"
#include "picture_file.h"
#include "png_bytes.h"
#include "tool_run.h"

namespace codec {
namespace {

using maki_fixture::Kind;
using maki_fixture::MakiParts;

MakiFile ParseMaki(const std::vector<uint8_t>& bytes) {
  MakiFile file;
  std::string error;
  EXPECT_TRUE(ParseMakiFile(bytes, &file, &error)) << error;
  return file;
}

DecodedPicture DecodeMakiBytes(const std::vector<uint8_t>& bytes, bool withScreen = false) {
  DecodedPicture picture;
  std::string error;
  EXPECT_TRUE(DecodeMaki(ParseMaki(bytes), withScreen, &picture, &error)) << error;
  return picture;
}

mag_fixture::Picture At(mag_fixture::Picture picture, uint16_t x0, uint16_t y0) {
  picture.x0 = x0;
  picture.y0 = y0;
  return picture;
}

mag_fixture::Picture Lines200(mag_fixture::Picture picture) {
  picture.screenMode = 0x01;
  return picture;
}

// The corpus file's pixels, as the palette colours they index, are the
// reference decoder's: its PNG holds the palette bytes as stored, and two
// entries of this palette are the same colour, so an index is right when
// its entry is the reference's colour.
TEST(Maki01Test, DecodesTheRealFileAsTheReferenceDecoderDoes) {
  const std::string corpus = tool_test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  const MakiFile file = ParseMaki(tool_test::ReadBytes(corpus + "/test.mki"));
  EXPECT_FALSE(file.typeB);
  DecodedPicture picture;
  std::string error;
  ASSERT_TRUE(DecodeMaki(file, false, &picture, &error)) << error;
  PngPicture reference;
  ASSERT_TRUE(DecodePng(tool_test::ReadBytes(corpus + "/reference/test.mki.png"), &reference, &error)) << error;
  ASSERT_EQ(picture.width, reference.width);
  ASSERT_EQ(picture.height, reference.height);
  const std::vector<Rgb> want = PixelColours(reference);
  std::set<uint8_t> used;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const size_t i = static_cast<size_t>(y) * picture.width + x;
      const uint8_t index = picture.pixels[i];
      used.insert(index);
      ASSERT_EQ(file.palette.at(index), want[i]) << "pixel " << x << ", " << y << " has colour number " << int{index};
    }
  }
  EXPECT_GT(used.size(), 8u) << "a real picture uses most of its colours";
}

// Made by hand from the format's description, not by the test encoder: one
// block whose first row takes the pixel byte 12h, in a picture of 8 x 8.
// The filter copies it 2 rows down in MAKI01A (rows 2, 4, 6) and 4 rows down
// in MAKI01B (row 4).
TEST(Maki01Test, TheFilterReachesTwoRowsUpInAAndFourInB) {
  for (const Kind kind : {Kind::kA, Kind::kB}) {
    MakiParts parts;
    parts.signature = kind == Kind::kA ? "MAKI01A " : "MAKI01B ";
    parts.x1 = 8;
    parts.y1 = 8;
    parts.flagA = {0x80};        // block 0 of 2 (8 x 4 each) changes
    parts.flagB = {0x80, 0x00};  // in its row 0, pixel byte 0
    parts.pixels = {0x12};
    maki_fixture::SetSizes(parts);
    const DecodedPicture picture = DecodeMakiBytes(maki_fixture::Serialise(parts));
    ASSERT_EQ(picture.pixels.size(), 64u);
    for (int y = 0; y < 8; ++y) {
      const bool copied = kind == Kind::kA ? y % 2 == 0 : y % 4 == 0;
      EXPECT_EQ(picture.pixels[8 * y], copied ? 1 : 0) << "row " << y;
      EXPECT_EQ(picture.pixels[8 * y + 1], copied ? 2 : 0) << "row " << y;
      for (int x = 2; x < 8; ++x) EXPECT_EQ(picture.pixels[8 * y + x], 0) << x << ", " << y;
    }
  }
}

struct ShapeCase {
  const char* name;
  mag_fixture::Picture picture;
};

std::vector<ShapeCase> Shapes() {
  return {
      {"640 x 400 gradient", mag_fixture::Gradient(640, 400)},
      {"640 x 400 noise", mag_fixture::Noise(640, 400, 3)},
      {"640 x 200, 200-line", Lines200(mag_fixture::Gradient(640, 200))},
      {"one colour", mag_fixture::Filled(64, 32, 9)},
      {"colour 0 only", mag_fixture::Filled(40, 12, 0)},
      {"1 x 1", mag_fixture::Filled(1, 1, 15)},
      {"odd width and height", mag_fixture::Noise(13, 7, 5)},
      {"not a whole block across or down", mag_fixture::Gradient(636, 398)},
      {"placed at 8, 2", At(mag_fixture::Noise(100, 3, 9), 8, 2)},
      {"200-line, odd", Lines200(At(mag_fixture::Noise(37, 21, 11), 3, 1))},
  };
}

TEST(Maki01Test, GivesBackEveryShapeOfBothKinds) {
  for (const ShapeCase& c : Shapes()) {
    for (const Kind kind : {Kind::kA, Kind::kB}) {
      const std::string what = std::string(c.name) + (kind == Kind::kA ? ", MAKI01A" : ", MAKI01B");
      const DecodedPicture decoded = DecodeMakiBytes(maki_fixture::EncodeMaki(c.picture, kind), true);
      EXPECT_EQ(decoded.width, c.picture.width) << what;
      EXPECT_EQ(decoded.height, c.picture.height) << what;
      EXPECT_EQ(decoded.pixels, c.picture.pixels) << what;
      EXPECT_EQ(decoded.lines200, (c.picture.screenMode & 1) != 0) << what;
      ASSERT_EQ(decoded.palette.size(), 16u);
      EXPECT_EQ(decoded.palette[1], (Rgb{c.picture.palette[4], c.picture.palette[3], c.picture.palette[5]})) << what;
      // On the screen the picture lies at (x0, y0), the rest colour 0.
      for (int y = 0; y < kScreenLines; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const int px = x - c.picture.x0, py = y - c.picture.y0;
          const bool inside = px >= 0 && py >= 0 && px < c.picture.width && py < c.picture.height;
          const int want = inside ? c.picture.pixels[py * c.picture.width + px] : 0;
          ASSERT_EQ(decoded.screen[y * kScreenWidth + x], want) << what << ": screen pixel " << x << ", " << y;
        }
      }
    }
  }
}

// The way straight to RGBA gives the bytes of the way through colour
// numbers and Render, under every rendering option, with the fastest
// instructions and with the plain ones.
TEST(Maki01Test, RgbaIsTheRenderedPictureUnderEveryOption) {
  const RgbaInstructions ways[] = {RgbaInstructions::kFastest, RgbaInstructions::kPlain};
  for (const ShapeCase& c : Shapes()) {
    const MakiFile file = ParseMaki(maki_fixture::EncodeMaki(c.picture, Kind::kB));
    for (const PaletteMode palette : {PaletteMode::kAuto, PaletteMode::kRegisters, PaletteMode::kFull}) {
      for (const LineMode lines : {LineMode::kDouble, LineMode::kBlank, LineMode::kNative}) {
        for (const bool screen : {false, true}) {
          for (const RgbaInstructions use : ways) {
            const RenderOptions options{palette, lines, screen};
            const std::string what = std::string(c.name) + ", palette " + std::to_string(static_cast<int>(palette)) +
                                     ", lines " + std::to_string(static_cast<int>(lines)) +
                                     (screen ? ", screen" : "") + (use == RgbaInstructions::kPlain ? ", plain" : "");
            DecodedPicture picture;
            std::string error;
            ASSERT_TRUE(DecodeMaki(file, screen, &picture, &error, use)) << error;
            EXPECT_EQ(picture.pixels, c.picture.pixels) << what;
            const IndexedImage rendered = Render(std::move(picture), options);
            RgbaImage image;
            ASSERT_TRUE(DecodeMakiToRgba(file, options, &image, &error, use)) << what << ": " << error;
            ASSERT_EQ(image.width, rendered.width) << what;
            ASSERT_EQ(image.height, rendered.height) << what;
            const std::vector<uint8_t> want = ToRgba(rendered);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), image.bytes.get())) << what;
          }
        }
      }
    }
  }
}

TEST(Maki01Test, ShowsTheFourBitLevelsAndDoublesTwoHundredLines) {
  mag_fixture::Picture picture = Lines200(mag_fixture::Filled(16, 10, 1));
  picture.palette[3] = 0x6F;  // colour 1: green 6Fh shows as 66h
  picture.palette[4] = 0x8F;  // red 8Fh as 88h
  picture.palette[5] = 0x4F;  // blue 4Fh as 44h
  RgbaImage image;
  std::string error;
  ASSERT_TRUE(DecodePictureToRgba(maki_fixture::EncodeMaki(picture, Kind::kA), {}, &image, &error)) << error;
  EXPECT_EQ(image.width, 16);
  EXPECT_EQ(image.height, 20);
  const uint8_t* last = image.bytes.get() + 4 * (16 * 20 - 1);
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{0x88, 0x66, 0x44, 0xFF}));
}

// A file cut short reads zeros for what is missing, as the public decoders
// do: the rows before the first lost byte come out whole.
TEST(Maki01Test, DecodesWhatACutFileHolds) {
  const mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
  const std::vector<uint8_t> whole = maki_fixture::EncodeMaki(picture, Kind::kA);
  const size_t rowPixels = 640;
  struct Case {
    const char* name;
    size_t keep;  // bytes of the file kept
    int wholeRows;  // at least this many rows decode as they were
  };
  const Case cases[] = {
      {"the last pixel bytes", whole.size() - 40, 300},
      {"inside flag B", 1096 + 20, 0},
      {"inside flag A", 96 + 500, 0},
      {"behind the palette", 96, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(c.keep));
    const DecodedPicture decoded = DecodeMakiBytes(cut);
    ASSERT_EQ(decoded.pixels.size(), picture.pixels.size()) << c.name;
    EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.begin() + c.wholeRows * rowPixels,
                           decoded.pixels.begin()))
        << c.name;
    EXPECT_NE(decoded.pixels, picture.pixels) << c.name;
  }
  // Every cut and many corruptions decode or are refused, never worse.
  for (size_t size = 0; size < whole.size(); size += 97) {
    DecodedPicture decoded;
    std::string error;
    DecodePicture(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)), true, &decoded, &error);
  }
  uint32_t state = 1;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = whole;
    for (int i = 0; i < 8; ++i) {
      state = state * 1103515245 + 12345;
      bytes[8 + state % (bytes.size() - 8)] = static_cast<uint8_t>(state >> 16);
    }
    RgbaImage image;
    std::string error;
    DecodePictureToRgba(bytes, {}, &image, &error);
  }
}

TEST(Maki01Test, ParseRefusesWhatIsNoMakiFile) {
  const std::vector<uint8_t> good = maki_fixture::EncodeMaki(mag_fixture::Gradient(16, 8), Kind::kA);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* want;
  };
  const Case cases[] = {
      {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8), "inside the header"},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 48), "inside the palette"},
      {"another kind", std::vector<uint8_t>{'M', 'A', 'K', 'I', '0', '1', 'C', ' '}, "no MAKI01A or MAKI01B picture"},
  };
  for (const Case& c : cases) {
    DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(DecodePicture(c.bytes, false, &picture, &error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": have " << error << ", want " << c.want;
  }
}

}  // namespace
}  // namespace codec
