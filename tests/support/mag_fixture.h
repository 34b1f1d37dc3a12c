// Builds MAG files for tests: from a picture of colour numbers through a
// plain encoder, or part by part with every header field and data area under
// the test's control, so broken files are as easy to make as good ones.
// Also reads the picture back from the machine's graphics planes.
//
//   mag_fixture::Picture picture = mag_fixture::Gradient(64, 16);
//   mag_fixture::FixtureDir dir;
//   std::string path = dir.Write("PIC.MAG", mag_fixture::EncodeMag(picture));
//   ... ShowMagFile(path.c_str()) ...
//   EXPECT_EQ(mag_fixture::ReadPixels(machine.graphics, 0, 0, 64, 16), picture.pixels);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "graphics_hardware.h"

namespace mag_fixture {

// Colour numbers, two a byte, high nibble first: what literal pixel data holds.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& bytes);

// The 32-byte MAG header, field for field, written little-endian.
struct HeaderFields {
  uint8_t headerStart = 0;
  uint8_t machineCode = 0;
  uint8_t machineFlags = 0;
  uint8_t screenMode = 0;  // bit 0: 200 lines; bit 7: 256 colours
  uint16_t x0 = 0, y0 = 0;
  uint16_t x1 = 0, y1 = 0;  // inclusive
  uint32_t flagAOffset = 0;
  uint32_t flagBOffset = 0;
  uint32_t flagBSize = 0;
  uint32_t pixelOffset = 0;
  uint32_t pixelSize = 0;
};

// 16 colours in colour-number order, each green, red, blue, 0-255.
using PaletteBytes = std::array<uint8_t, 48>;

// A palette whose every entry differs in each of its three bytes' high
// nibble from the next: colour i is green 16i, red 255 - 16i, blue 16i + 8.
PaletteBytes DistinctPalette();

// A picture of width x height colour numbers 0-15, row by row, to be placed
// with its top-left pixel at (x0, y0).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  uint8_t screenMode = 0;
  PaletteBytes palette = DistinctPalette();
  std::string comment;  // the text between signature and 1Ah, as bytes
};

// Pictures with structure for the encoder's copies and its literals.
Picture Gradient(int width, int height);  // dithered bands of all 16 colours
Picture Noise(int width, int height, uint32_t seed);  // few copies, mostly literal
Picture Filled(int width, int height, uint8_t colour);

// Every part of a MAG file, each written as it stands. EncodeMag fills them
// consistently; tests change any of them to make a broken file.
struct MagParts {
  std::string signature = "MAKI02  ";
  std::string comment;
  bool commentEnd = true;  // write the 1Ah behind the comment
  HeaderFields header;
  PaletteBytes palette{};
  std::vector<uint8_t> flagA, flagB, pixels;
  // Bytes between the palette and flag A, to misplace the areas.
  std::vector<uint8_t> gap;
};

// Encodes the picture with a plain encoder: each 4-pixel unit is copied from
// the first of the 15 copy distances whose source, inside the picture, holds
// the same pixels, or else stored literally. Pixels of partly covered 8-pixel
// columns outside the picture are encoded as colour 0.
MagParts EncodeParts(const Picture& picture);
// Sets the header's area offsets and sizes from the lengths of the areas (the
// gap included), origin at the header's first byte.
void SetOffsets(MagParts& parts);
std::vector<uint8_t> Serialise(const MagParts& parts);
std::vector<uint8_t> EncodeMag(const Picture& picture);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class FixtureDir {
 public:
  FixtureDir();
  ~FixtureDir();
  FixtureDir(const FixtureDir&) = delete;
  FixtureDir& operator=(const FixtureDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes the bytes as the file name in the directory; gives its host path.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

// The colour numbers of the planes' rectangle (x, y, width, height), row by
// row, as plane lines (no 200-line doubling).
std::vector<uint8_t> ReadPixels(const platform::GraphicsHardware& graphics, int x, int y, int width,
                                int height);
// Fills every byte of the four planes with the colour's bits.
void FillPlanes(platform::GraphicsHardware& graphics, uint8_t colour);

}  // namespace mag_fixture
