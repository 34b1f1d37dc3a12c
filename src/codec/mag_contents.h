// A MAG file split into its parts: signature, comment, header, palette and
// the three data areas, with the picture's geometry and what its flags need
// of each area. The 16-colour areas are placed as the viewer reads them
// (flag A right behind the palette, lengths from the offsets' low 16 bits);
// 256-colour files, which the viewer refuses, are placed by their offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mag_header.h"
#include "picture_signatures.h"

namespace codec {

// A stretch of the file: [start, start + length), clipped to the file.
struct Span {
  uint64_t start = 0;
  uint64_t length = 0;
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct MagFile {
  std::vector<uint8_t> bytes;
  std::string comment;  // between signature and 1Ah, as stored (Shift-JIS)
  uint64_t headerPosition = 0;  // the byte behind the 1Ah
  MagHeader header{};
  std::vector<Rgb> palette;  // 16 entries, or 256 in a 256-colour file

  bool Colours256() const { return header.screenMode & kMode256Colours; }
  bool Lines200() const { return header.screenMode & kMode200Lines; }
  uint64_t PaletteBytes() const { return palette.size() * 3; }
  uint64_t BodyPosition() const { return headerPosition + sizeof(MagHeader) + PaletteBytes(); }
};

// No MAG or PNG picture for a 640 x 400 screen comes near this; a larger
// file (or an endless one such as a device) is refused before it fills
// memory.
inline constexpr uint64_t kMaxFileBytes = uint64_t{64} << 20;
// True when a file of size bytes may be read; false with the reason.
bool WithinFileLimit(uint64_t size, std::string* error);

// How many bytes from its start a MAG file's readers can use, by its header
// at headerPosition (the byte behind the 1Ah): the header, the palette, the
// flag areas where the decoders place them, then as much pixel data as the
// picture's columns and lines can take (4 bytes a column a line: two
// literal units) or the header declares, whichever is more. The bytes past
// it change no picture and no finding, only the count `mag info` gives of
// the bytes behind flag B; a file of millions of zeros behind a small
// picture is read no further.
uint64_t MagBytesUsed(const MagHeader& header, uint64_t headerPosition);

// The whole of a file's bytes ("-" is standard input); false with the
// reason (the system's words) for a file that cannot be opened or read, and
// at once for anything but a regular file: a directory, a FIFO, a device.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Reads the whole file; false with the reason when it cannot be read or is
// not a MAG file far enough to have a header and palette.
bool LoadMagFile(const std::string& path, MagFile* file, std::string* error);
bool ParseMagFile(std::vector<uint8_t> bytes, MagFile* file, std::string* error);

// The picture's columns (8 pixels in 16 colours, 4 in 256) and lines as the
// header gives them; zero or negative means none.
struct Geometry {
  int pixelsPerColumn;
  int firstColumn;  // x0 / pixelsPerColumn
  int columns;
  int lines;
  int width;   // x1 - x0 + 1
  int height;  // y1 - y0 + 1
};
Geometry GeometryOfFile(const MagFile& file);

// Where the three areas lie as the decoder reads them, each clipped to the
// file; declared lengths say how much the header promised.
struct DataAreas {
  Span flagA, flagB, pixels;
  uint64_t flagADeclared = 0, flagBDeclared = 0;
  bool inOrder = true;  // false when an offset lies before the one it follows
};
DataAreas AreasOf(const MagFile& file);

// What the picture's flags use of each area, found by walking the flag
// stream; bytes beyond an area's end read as 0, as the decoder takes them.
struct FlagNeeds {
  uint64_t flagABytes = 0;
  uint64_t flagBBytes = 0;
  uint64_t pixelBytes = 0;
};
FlagNeeds NeedsOf(const MagFile& file, const DataAreas& areas);

// The palette entry as the 16-colour analog registers show it: the high four
// bits of each byte, scaled by 17.
inline Rgb RegisterColour(Rgb colour) {
  return {static_cast<uint8_t>((colour.r >> 4) * 17), static_cast<uint8_t>((colour.g >> 4) * 17),
          static_cast<uint8_t>((colour.b >> 4) * 17)};
}

}  // namespace codec
