// The PNG writer against libpng's reader: every kind of image the tool
// writes, compressed in one strip or in several joined into one stream,
// rows filtered or not; and the sizes of the files mag topng writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "mag_fixture.h"
#include "png_bytes.h"
#include "tool_run.h"

namespace codec {
namespace {

IndexedImage Image(int width, int height, int colours, bool asRgb) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < colours; ++i) {
    image.palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i)});
  }
  uint32_t seed = 9;
  for (int i = 0; i < width * height; ++i) {
    seed = seed * 1664525 + 1013904223;
    // Runs and noise, so the deflate strips hold both matches and literals.
    const uint8_t index = static_cast<uint8_t>((i / 37 % 3 == 0 ? seed >> 20 : i / 97) % colours);
    if (asRgb) {
      image.rgb.push_back(image.palette[index]);
    } else {
      image.indices.push_back(index);
    }
  }
  return image;
}

// Bands of rows that repeat the one above but for a dot or two, on a
// background with a dot every few pixels: rows the writer stores Up-filtered
// beside rows it leaves as they are.
IndexedImage Grid(int width, int height, int colours) {
  IndexedImage image = Image(width, height, colours, false);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool line = y % 23 == 0 || x % 9 == 0 || (x * x + y * y) % 997 < 3;
      image.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(line ? (y / 23) % colours : 1);
    }
  }
  return image;
}

TEST(PngTest, ReadsBackWhatItWrites) {
  struct Case {
    const char* name;
    IndexedImage image;
  };
  const Case cases[] = {
      {"16 colours, 4 bits", Image(640, 400, 16, false)},
      {"odd width, 4 bits", Image(41, 17, 5, false)},
      {"17 colours, 8 bits", Image(640, 400, 17, false)},
      {"256 colours", Image(320, 200, 256, false)},
      {"colours", Image(333, 211, 200, true)},
      {"one pixel", Image(1, 1, 1, false)},
      {"a grid, 4 bits", Grid(640, 400, 16)},
      {"a grid, odd width, 4 bits", Grid(333, 50, 16)},
      {"a grid, 8 bits, in strips", Grid(640, 400, 256)},
  };
  for (const Case& c : cases) {
    for (int workers : {1, 3, 8}) {
      std::vector<uint8_t> png;
      std::string error;
      ASSERT_TRUE(EncodePng(c.image, &png, &error, workers)) << c.name << ": " << error;
      PngPicture picture;
      ASSERT_TRUE(DecodePng(png, &picture, &error)) << c.name << ", " << workers << " workers: " << error;
      EXPECT_EQ(picture.width, c.image.width) << c.name;
      EXPECT_EQ(picture.height, c.image.height) << c.name;
      if (c.image.rgb.empty()) {
        EXPECT_TRUE(picture.indexed) << c.name;
        EXPECT_EQ(picture.indices, c.image.indices) << c.name << ", " << workers << " workers";
        EXPECT_EQ(picture.palette, c.image.palette) << c.name;
      } else {
        EXPECT_EQ(picture.rgb, c.image.rgb) << c.name << ", " << workers << " workers";
      }
    }
  }
}

// A thread keeps its rows and its compressor from picture to picture: a
// picture written after a larger one, and after one that filters its rows,
// comes out as it does first on a fresh thread, and holds its own pixels.
TEST(PngTest, EachPictureComesOutAsOnAFreshThread) {
  const IndexedImage pictures[] = {Grid(640, 400, 16), Image(41, 17, 5, false), Image(333, 211, 200, true),
                                   Grid(333, 50, 16), Image(1, 1, 1, false)};
  std::vector<std::vector<uint8_t>> fresh;
  for (const IndexedImage& picture : pictures) {
    std::thread([&] {
      std::vector<uint8_t> png;
      std::string error;
      EXPECT_TRUE(EncodePng(picture, &png, &error)) << error;
      fresh.push_back(png);
    }).join();
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(pictures); ++i) {
      std::vector<uint8_t> png;
      std::string error;
      ASSERT_TRUE(EncodePng(pictures[i], &png, &error)) << error;
      EXPECT_EQ(png, fresh[i]) << "picture " << i << ", round " << round;
    }
  }
}

TEST(PngTest, RefusesBrokenFiles) {
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(Image(64, 64, 16, false), &png, &error));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* want;
  };
  std::vector<uint8_t> flipped = png;
  flipped[png.size() / 2] ^= 0xFF;
  // A text chunk whose length field says nearly 2 GB, in a file of a few
  // dozen bytes: refused before anything that large is allocated.
  std::vector<uint8_t> hugeText(png.begin(), png.begin() + 33);  // signature and IHDR
  const uint8_t textChunk[] = {0x74, 0x45, 0x58, 0x74, 't', 'E', 'X', 't', 'a', 0, 'b'};
  hugeText.insert(hugeText.end(), std::begin(textChunk), std::end(textChunk));
  const Case cases[] = {
      {"a chunk longer than the file", hugeText, "tEXt chunk runs past the end of the file"},
      {"not PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, "not a PNG file"},
      {"cut short", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), "broken PNG"},
      {"a byte flipped", flipped, "broken PNG"},
  };
  for (const Case& c : cases) {
    PngPicture picture;
    EXPECT_FALSE(DecodePng(c.bytes, &picture, &error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": have " << error << ", want " << c.want;
  }
}

// What mag topng writes for the bundled samples and the corpus is no larger
// than the files it wrote when it compressed with zlib's level 1 and left
// every row unfiltered: those sizes, taken from that version, are the bounds.
TEST(PngTest, FilesNoLargerThanTheZlibWriterMade) {
  struct Case {
    std::string path;
    std::vector<std::string> options;
    uintmax_t zlibBytes;
  };
  const std::string samples = std::string(ZEDEZO_SOURCE_DIR) + "/samples/";
  std::vector<Case> cases = {
      {samples + "LANDSCAP.MAG", {}, 7734},
      {samples + "NIGHT200.MAG", {}, 7988},
      {samples + "NIGHT200.MAG", {"--lines=blank"}, 7209},
      {samples + "NIGHT200.MAG", {"--lines=native"}, 5919},
      {samples + "PLASMA.MAG", {}, 23232},
      {samples + "TESTCARD.MAG", {}, 5578},
      {samples + "TILES.MAG", {}, 2392},
      {samples + "TILES.MAG", {"--screen"}, 3241},
  };
  const std::string corpus = tool_test::CorpusDir();
  if (!corpus.empty()) {
    cases.push_back({corpus + "/ryza01.mag", {}, 33789});
    cases.push_back({corpus + "/test.mag", {}, 16195});
    cases.push_back({corpus + "/test.mag", {"--lines=native"}, 14135});
    cases.push_back({corpus + "/test2.mag", {}, 45853});
  }
  for (const Case& c : cases) {
    mag_fixture::FixtureDir dir;
    std::vector<std::string> args = {"topng", "-q", "-o", dir.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.path);
    const tool_test::Run run = tool_test::RunMag(args);
    ASSERT_EQ(run.status, 0) << c.path << ": " << run.err;
    const std::filesystem::path png = dir.path() / std::filesystem::path(c.path).stem().concat(".png");
    const std::string what = c.path + (c.options.empty() ? "" : " " + c.options[0]);
    EXPECT_LE(std::filesystem::file_size(png), c.zlibBytes) << what;
  }
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
}

}  // namespace
}  // namespace codec
