// Real MAG files from elsewhere, made by encoders nobody here wrote. Each is
// drawn by the viewer's loader and dumped as a PNG (build/corpus-png/) for a
// person to look at; the tests check what can be checked without a reference
// picture: the decode uses the file's data areas exactly, and the loader draws
// what the core decodes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mag_test_support.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CorpusFile(const char* name) { return std::string(ZEDEZO_CORPUS_DIR) + "/" + name; }

// The screen as the display shows it: the planes through the palette
// registers, each 4-bit level times 17; in 200-line mode plane lines 0 to 199,
// each shown twice.
void WritePlanesPng(const platform::GraphicsHardware& graphics, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 640, 400, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(640 * 3);
  for (int y = 0; y < 400; ++y) {
    const int planeLine = graphics.lines200 ? y / 2 : y;
    for (int x = 0; x < 640; ++x) {
      const auto& entry = graphics.palette[graphics.PixelAt(x, planeLine)];  // green, red, blue
      row[3 * x] = static_cast<png_byte>(entry[1] * 17);
      row[3 * x + 1] = static_cast<png_byte>(entry[0] * 17);
      row[3 * x + 2] = static_cast<png_byte>(entry[2] * 17);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Counts what the decode takes from the pixel data.
class CountingPixels {
 public:
  CountingPixels(const uint8_t* bytes, size_t size, size_t* taken) : bytes_(bytes), size_(size), taken_(taken) {}
  uint16_t PeekLiteralUnit() const {
    return static_cast<uint16_t>((PlaneSpreadTable[At(*taken_)] << 2) + PlaneSpreadTable[At(*taken_ + 1)]);
  }
  void Take(bool take) { *taken_ += 2 * take; }

 private:
  uint8_t At(size_t i) const { return i < size_ ? bytes_[i] : 0; }
  const uint8_t* bytes_;
  size_t size_;
  size_t* taken_;
};

struct NoSink {
  void Column(uint16_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
};

struct CorpusRow {
  const char* name;
  int lines;  // picture lines from y0
  bool lines200;
};
constexpr CorpusRow kCorpus[] = {
    {"test2.mag", 400, false},
    {"test.mag", 200, true},
    {"ryza01.mag", 400, false},
};

using CorpusTest = LoaderTest;

TEST_F(CorpusTest, RealFilesDrawFromTheirOwnDataAreas) {
  const std::string pngDir = std::string(ZEDEZO_BINARY_DIR) + "/corpus-png";
  std::filesystem::create_directories(pngDir);
  for (const CorpusRow& row : kCorpus) {
    const std::vector<uint8_t> file = ReadFile(CorpusFile(row.name));
    if (file.empty()) GTEST_SKIP() << "no corpus beside the project: " << CorpusFile(row.name);

    test.host.ClearOutput();
    EXPECT_EQ(Show(Put(row.name, file)), -1) << row.name;
    EXPECT_EQ(graphics().lines200, row.lines200) << row.name;
    WritePlanesPng(graphics(), pngDir + "/" + row.name + ".png");

    // The header's own sizes: flag B takes one byte a set flag A bit, and
    // the literal units use up the pixel data, give or take a unit of padding.
    const MagHeader& header = currentPicture.header;
    const MagGeometry geometry = GeometryOf(header);
    EXPECT_EQ(geometry.lastLine + 1, row.lines) << row.name;
    size_t h = 8;
    while (file.at(h) != 0x1A) ++h;
    ++h;  // the header starts behind the text's 1Ah
    const uint8_t* body = file.data() + h + 80;
    const FlagArea flagA{body, FlagALength(header)};
    const FlagArea flagB{body + flagA.length, FlagBLength(header)};
    const uint8_t* pixelData = flagB.bytes + flagB.length;
    const size_t pixelBytes = file.size() - static_cast<size_t>(pixelData - file.data());
    size_t taken = 0;
    LineRing ring{};
    FlagLine flags{};
    NoSink sink;
    DecodePicture(geometry, flagA, flagB, CountingPixels(pixelData, pixelBytes, &taken), ring, flags, sink);
    EXPECT_LE(taken, pixelBytes) << row.name;
    EXPECT_GE(taken + 4, std::min<size_t>(pixelBytes, header.pixelSize)) << row.name;
  }
}

TEST_F(CorpusTest, OlderMakiFileIsRefused) {
  const std::vector<uint8_t> file = ReadFile(CorpusFile("test.mki"));
  if (file.empty()) GTEST_SKIP() << "no corpus beside the project";
  EXPECT_EQ(Show(Put("TEST.MKI", file)), 1);
  EXPECT_EQ(Output(), "T:\\TEST.MKI  : " + DosText("知らないデータ形式です.\n"));
  EXPECT_FALSE(graphics().analogMode);
}

}  // namespace
