// Builds MAKI01 pictures (.MKI) for tests, written from the format's
// description: a picture of colour numbers through a plain encoder, or part
// by part, so broken files are as easy to make as good ones.
//
//   mag_fixture::Picture picture = mag_fixture::Gradient(640, 400);
//   std::vector<uint8_t> mki = maki_fixture::EncodeMaki(picture, maki_fixture::Kind::kB);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mag_fixture.h"

namespace maki_fixture {

// MAKI01A filters each row with the row 2 above it, MAKI01B with the row 4 above.
enum class Kind { kA, kB };

// Every part of a MAKI01 file, each written as it stands: the numbers
// big-endian, flag A padded with zeros (or cut) to flagABytes.
struct MakiParts {
  std::string signature = "MAKI01A ";
  std::string saver = "ZDZO    TEST SAVER     \x1A";  // 24 bytes
  uint16_t flagBSize = 0, pixelASize = 0, pixelBSize = 0;
  uint16_t flags = 0;  // bit 0: 200-line; bit 1: 8-colour digital palette
  uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1 and y1 exclusive
  mag_fixture::PaletteBytes palette{};
  size_t flagABytes = 1000;
  std::vector<uint8_t> flagA, flagB, pixels;
};

// Encodes the picture (at its x0, y0; 200-line when bit 0 of its screen
// mode is set): each row of pixel bytes XORed with the one 2 or 4 rows up,
// a flag A bit for each 8 x 4-pixel block holding a byte other than 0, two
// flag B bytes of masks for such a block, and the bytes other than 0 as
// pixel data, split evenly between A and B. Pixels right of the picture in
// its last block are colour 0.
MakiParts EncodeParts(const mag_fixture::Picture& picture, Kind kind);
// Sets the three sizes from the areas' lengths.
void SetSizes(MakiParts& parts);
std::vector<uint8_t> Serialise(const MakiParts& parts);
std::vector<uint8_t> EncodeMaki(const mag_fixture::Picture& picture, Kind kind);

}  // namespace maki_fixture
