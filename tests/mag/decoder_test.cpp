// The decoder core on its own, fed from memory and drawing into plain planes.
#include <gtest/gtest.h>

#include <cstring>

#include "mag_decoder.h"
#include "mag_fixture.h"

namespace {

using mag_fixture::MagParts;
using mag_fixture::Picture;

// Four planes in memory, written as the graphic charger writes them.
struct PlanesSink {
  platform::GraphicsHardware graphics;
  void Column(uint16_t offset, uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    const uint8_t bytes[4] = {plane0, plane1, plane2, plane3};
    for (int k = 0; k < 4; ++k) graphics.planes[k][offset] = bytes[k];
  }
};

// Splits a serialised file at the text's 1Ah, as the viewer reads it.
struct LoadedFile {
  MagHeader header{};
  std::vector<uint8_t> body;  // everything behind the palette
};

LoadedFile Load(const std::vector<uint8_t>& file) {
  LoadedFile loaded;
  size_t h = 8;
  while (file.at(h) != 0x1A) ++h;
  ++h;
  std::memcpy(&loaded.header, &file.at(h), sizeof loaded.header);
  loaded.body.assign(file.begin() + static_cast<std::ptrdiff_t>(h + 80), file.end());
  return loaded;
}

class DecoderTest : public ::testing::Test {
 protected:
  bool Decode(const std::vector<uint8_t>& file) {
    const LoadedFile loaded = Load(file);
    return DecodeMagBody(loaded.header, loaded.body.data(), loaded.body.size(), ring, flagLine, sink);
  }
  std::vector<uint8_t> Pixels(int x, int y, int width, int height) const {
    return mag_fixture::ReadPixels(sink.graphics, x, y, width, height);
  }

  LineRing ring{};
  FlagLine flagLine{};
  PlanesSink sink;
};

// Raw parts of an all-literal picture: no flag bits, so flag A and flag B
// may be empty, with the pixels' two-per-byte data as given.
MagParts LiteralParts(uint16_t x0, uint16_t y0, int width, int height, std::vector<uint8_t> pixelBytes) {
  MagParts parts;
  parts.palette = mag_fixture::DistinctPalette();
  parts.header.x0 = x0;
  parts.header.y0 = y0;
  parts.header.x1 = static_cast<uint16_t>(x0 + width - 1);
  parts.header.y1 = static_cast<uint16_t>(y0 + height - 1);
  parts.pixels = std::move(pixelBytes);
  mag_fixture::SetOffsets(parts);
  return parts;
}

using mag_fixture::Unpack;

TEST(PlaneSpreadTableTest, SpreadsTwoPixelsIntoPlaneForm) {
  const struct {
    uint8_t byte;
    uint16_t want;
  } rows[] = {
      {0x10, 0x0002}, {0x01, 0x0001}, {0xFF, 0x3333}, {0x80, 0x2000}, {0x08, 0x1000}, {0x24, 0x0120}, {0x00, 0x0000},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PlaneSpreadTable[row.byte], row.want)
        << "byte " << std::hex << int{row.byte} << ": have " << PlaneSpreadTable[row.byte] << ", want " << row.want;
  }
}

TEST(FlagLengthTest, UsesTheOffsetsLowSixteenBitsModulo65536) {
  const struct {
    uint32_t flagA, flagB, pixel;
    uint16_t wantA, wantB;
  } rows[] = {
      {0x50, 0x10060, 0x10070, 16, 16},
      {0x10050, 0x60, 0x70, 16, 16},
      {0xFFF0, 0x10010, 0x10010, 0x20, 0},
      {0x50, 0x50, 0x40, 0, 0xFFF0},
  };
  for (const auto& row : rows) {
    MagHeader header{};
    header.flagAOffset = row.flagA;
    header.flagBOffset = row.flagB;
    header.pixelOffset = row.pixel;
    EXPECT_EQ(FlagALength(header), row.wantA) << "offsets " << row.flagA << ", " << row.flagB;
    EXPECT_EQ(FlagBLength(header), row.wantB) << "offsets " << row.flagB << ", " << row.pixel;
  }
}

TEST_F(DecoderTest, EncodedPicturesDecodeToTheirPixels) {
  const struct {
    const char* name;
    Picture picture;
  } rows[] = {
      {"full screen gradient", mag_fixture::Gradient(640, 400)},
      {"noise", mag_fixture::Noise(64, 40, 7)},
      {"one colour", mag_fixture::Filled(640, 400, 9)},
      {"one column", mag_fixture::Noise(8, 3, 1)},
  };
  for (const auto& row : rows) {
    sink = PlanesSink{};
    ASSERT_TRUE(Decode(mag_fixture::EncodeMag(row.picture))) << row.name;
    EXPECT_EQ(Pixels(0, 0, row.picture.width, row.picture.height), row.picture.pixels) << row.name;
  }
}

TEST_F(DecoderTest, PartlyCoveredColumnsAreDrawnWhole) {
  // x0 = 4, x1 = 11: two columns over pixels 0 to 15, four literal units a line.
  const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1};
  mag_fixture::FillPlanes(sink.graphics, 5);
  ASSERT_TRUE(Decode(Serialise(LiteralParts(4, 0, 8, 1, data))));
  std::vector<uint8_t> want = Unpack(data);
  want.push_back(5);  // pixel 16 is outside both columns
  EXPECT_EQ(Pixels(0, 0, 17, 1), want);
}

// Lines 0 to 19 literal noise, line 20 every unit copied with one nibble:
// each unit must come from dx units to the left, dy lines up.
TEST_F(DecoderTest, EachNibbleCopiesFromItsDistance) {
  const struct {
    uint8_t nibble;
    int dx, dy;
  } rows[] = {
      {1, 1, 0}, {2, 2, 0},  {3, 4, 0},  {4, 0, 1},  {5, 1, 1},  {6, 0, 2},  {7, 1, 2},  {8, 2, 2},
      {9, 0, 4}, {10, 1, 4}, {11, 2, 4}, {12, 0, 8}, {13, 1, 8}, {14, 2, 8}, {15, 0, 16},
  };
  constexpr int kColumns = 8, kUnits = 16, kLines = 21;
  const Picture noise = mag_fixture::Noise(kUnits * 4, kLines - 1, 3);
  for (const auto& row : rows) {
    MagParts parts = LiteralParts(0, 0, kUnits * 4, kLines, {});
    for (size_t i = 0; i < noise.pixels.size(); i += 2) {
      parts.pixels.push_back(static_cast<uint8_t>(noise.pixels[i] << 4 | noise.pixels[i + 1]));
    }
    // Flag A bits for line 20 start at stream bit 20 * 8, byte 20.
    parts.flagA.assign(20, 0x00);
    parts.flagA.push_back(0xFF);
    parts.flagB.assign(kColumns, static_cast<uint8_t>(row.nibble * 0x11));
    mag_fixture::SetOffsets(parts);
    sink = PlanesSink{};
    ring = {};
    ASSERT_TRUE(Decode(Serialise(parts)));

    // The model: a unit copied within the line sees the units already decoded.
    std::vector<uint8_t> lines = Pixels(0, 0, kUnits * 4, kLines);
    auto unit = [&](int j, int y) { return std::vector<uint8_t>(&lines[(y * kUnits + j) * 4], &lines[(y * kUnits + j) * 4 + 4]); };
    EXPECT_EQ(std::vector<uint8_t>(lines.begin(), lines.begin() + 20 * kUnits * 4), noise.pixels) << "nibble " << int{row.nibble};
    for (int j = 4; j < kUnits; ++j) {
      EXPECT_EQ(unit(j, 20), unit(j - row.dx, 20 - row.dy)) << "nibble " << int{row.nibble} << " unit " << j;
    }
  }
}

TEST_F(DecoderTest, RingCarriesFromOnePictureToTheNext) {
  const Picture first = mag_fixture::Noise(64, 16, 11);
  ASSERT_TRUE(Decode(mag_fixture::EncodeMag(first)));
  // One line, every unit "1 line up": slot 15, left by the first picture's
  // last line.
  MagParts parts = LiteralParts(0, 100, 64, 1, {});
  parts.flagA = {0xFF};
  parts.flagB.assign(8, 0x44);
  mag_fixture::SetOffsets(parts);
  ASSERT_TRUE(Decode(Serialise(parts)));
  EXPECT_EQ(Pixels(0, 100, 64, 1), Pixels(0, 15, 64, 1));
}

TEST_F(DecoderTest, CopiesAboveTheFirstPictureReadZeroFromAFreshRing) {
  MagParts parts = LiteralParts(0, 0, 64, 1, {});
  parts.flagA = {0xFF};
  parts.flagB.assign(8, 0xFF);  // 16 lines up
  mag_fixture::SetOffsets(parts);
  mag_fixture::FillPlanes(sink.graphics, 7);
  ASSERT_TRUE(Decode(Serialise(parts)));
  EXPECT_EQ(Pixels(0, 0, 64, 1), std::vector<uint8_t>(64, 0));
}

// Short or empty flag areas read as 0 beyond their end: flags stay 0 and every
// unit is literal, and nothing is read outside the file.
TEST_F(DecoderTest, FlagAreasShorterThanThePictureReadAsZero) {
  const Picture noise = mag_fixture::Noise(32, 4, 5);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < noise.pixels.size(); i += 2) data.push_back(static_cast<uint8_t>(noise.pixels[i] << 4 | noise.pixels[i + 1]));
  const struct {
    const char* name;
    std::vector<uint8_t> flagA, flagB;
  } rows[] = {
      {"both empty", {}, {}},
      {"flag A set, flag B empty", {0xFF}, {}},
      {"flag A shorter than the picture", {0x00}, {}},
  };
  for (const auto& row : rows) {
    MagParts parts = LiteralParts(0, 0, 32, 4, data);
    parts.flagA = row.flagA;
    parts.flagB = row.flagB;
    mag_fixture::SetOffsets(parts);
    sink = PlanesSink{};
    ASSERT_TRUE(Decode(Serialise(parts))) << row.name;
    EXPECT_EQ(Pixels(0, 0, 32, 4), noise.pixels) << row.name;
  }
}

TEST_F(DecoderTest, RefusesGeometryBeyondTheRingAndThePlanes) {
  const struct {
    const char* name;
    uint16_t x0, y0, x1, y1;
    bool fits;
  } rows[] = {
      {"128 columns", 0, 0, 1023, 0, true},
      {"129 columns", 0, 0, 1031, 0, false},
      {"first line at 31999", 639, 399, 639, 399, true},
      {"first line at 32000", 0, 400, 7, 400, false},
      {"y0 * 80 wraps past 65535", 0, 820, 7, 820, true},  // 65600 mod 65536 = 64
      {"x1 left of x0", 64, 0, 0, 10, true},
  };
  for (const auto& row : rows) {
    MagHeader header{};
    header.x0 = row.x0;
    header.y0 = row.y0;
    header.x1 = row.x1;
    header.y1 = row.y1;
    EXPECT_EQ(GeometryFits(GeometryOf(header)), row.fits) << row.name;
  }
}

}  // namespace
