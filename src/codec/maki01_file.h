// A MAKI01 picture (.MKI), the older format of the MAG family, split into
// its parts: the signature (MAKI01A or MAKI01B, which differ only in the
// row distance of the XOR filter), the saver's text, the big-endian header,
// the palette and the three data areas.
//
// The layout, all numbers big-endian:
//   0    8  signature "MAKI01A " or "MAKI01B "
//   8   24  machine and saver in text, padded with blanks; 1Ah may end it
//   32   2  size of flag B         34  2  size of pixel data A
//   36   2  size of pixel data B   38  2  extension flags
//   40   8  x0, y0, x1, y1 (x1 and y1 exclusive)
//   48  48  palette, 16 entries of green, red, blue
//   96 1000 flag A, then flag B, then pixel data A and B as one run
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mag_contents.h"

namespace codec {

// Extension flag bits.
inline constexpr uint16_t kMakiFlag200Lines = 0x0001;
// Colours for the 8-colour digital palette: no reader shows these.
inline constexpr uint16_t kMakiFlagDigitalPalette = 0x0002;

inline constexpr uint64_t kMakiSaverAt = 8;
inline constexpr uint64_t kMakiSaverBytes = 24;
inline constexpr uint64_t kMakiHeaderAt = 32;
inline constexpr uint64_t kMakiPaletteAt = 48;
inline constexpr uint64_t kMakiFlagAAt = 96;
// Flag A always has a bit for each 8 x 4-pixel block of a 640 x 400 screen.
inline constexpr uint64_t kMakiFlagABytes = 1000;

// The grid flag A covers: a MAKI01 picture is at most the screen.
inline constexpr int kMakiMostWidth = 640;
inline constexpr int kMakiMostHeight = 400;
inline constexpr int kMakiBlockWidth = 8;  // pixels: 4 pixel bytes
inline constexpr int kMakiBlockHeight = 4;

struct MakiHeader {
  uint16_t flagBSize = 0;
  uint16_t pixelASize = 0;
  uint16_t pixelBSize = 0;
  uint16_t flags = 0;
  uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct MakiFile {
  std::vector<uint8_t> bytes;
  bool typeB = false;  // MAKI01B: the filter reaches 4 rows up instead of 2
  std::string saver;   // bytes 8 to 31, up to a 1Ah, as stored
  MakiHeader header;
  std::vector<Rgb> palette;  // 16 entries

  bool Lines200() const { return header.flags & kMakiFlag200Lines; }
  bool DigitalPalette() const { return header.flags & kMakiFlagDigitalPalette; }
  int FilterRows() const { return typeB ? 4 : 2; }
  // Zero or negative when x1 is not right of x0 (or y1 below y0).
  int Width() const { return int{header.x1} - int{header.x0}; }
  int Height() const { return int{header.y1} - int{header.y0}; }
};

// Whether the bytes begin with either MAKI01 signature.
bool HasMakiSignature(const uint8_t* data, size_t size);

// False with the reason for bytes that are no MAKI01 file far enough to
// have a header and palette.
bool ParseMakiFile(std::vector<uint8_t> bytes, MakiFile* file, std::string* error);

// Why the picture cannot be decoded (empty, larger than the screen, for the
// digital palette), or "" when it can.
std::string MakiRefusal(const MakiFile& file);

// The picture's blocks: across a row and down, each block 8 x 4 pixels,
// the rightmost and lowest cut by the picture's edge; a row of pixel bytes
// holds 4 for each block across.
struct MakiGrid {
  int blocksAcross = 0;
  int blockRows = 0;
  int RowBytes() const { return 4 * blocksAcross; }
};
// For a picture MakiRefusal lets through.
MakiGrid GridOf(const MakiFile& file);

// Where the areas lie, each clipped to the file. Flag B ends where its size
// says; the pixel data, read as one run, goes on to the end of the file.
struct MakiAreas {
  Span flagA, flagB, pixels;
  uint64_t pixelsDeclared = 0;  // pixel data A and B
};
MakiAreas AreasOf(const MakiFile& file);

// What the picture uses of each area, bytes past an area's end reading as
// 0, as the decoder takes them.
FlagNeeds NeedsOf(const MakiFile& file, const MakiAreas& areas);

}  // namespace codec
