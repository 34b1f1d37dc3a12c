// The program-wide state of the picture last loaded: its MAG header with its
// palette directly behind it. Each load reads the 80 bytes of both over them
// in one request, so a short read leaves the older bytes in place; the tone
// and fade operations scale the palette until the next load. Both are zero at
// program start.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct MagHeader {
  uint8_t headerStart;
  uint8_t machineCode;
  uint8_t machineFlags;
  uint8_t screenMode;  // bit 7: 256-colour data; bit 0: 200-line picture
  uint16_t x0;
  uint16_t y0;
  uint16_t x1;  // inclusive
  uint16_t y1;  // inclusive
  uint32_t flagAOffset;
  uint32_t flagBOffset;
  uint32_t flagBSize;
  uint32_t pixelOffset;
  uint32_t pixelSize;
};

// 16 entries in colour-number order, each green, red, blue, 0-255; only the
// high four bits reach the palette registers.
struct Palette {
  uint8_t bytes[48];
};

struct PictureState {
  MagHeader header;
  Palette palette;
};
#pragma pack(pop)

static_assert(sizeof(MagHeader) == 32, "the MAG header is 32 bytes");
static_assert(sizeof(Palette) == 48, "the palette is 48 bytes");
static_assert(sizeof(PictureState) == 80, "header and palette are read as one 80-byte block");

extern PictureState currentPicture;
