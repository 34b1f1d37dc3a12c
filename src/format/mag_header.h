// The MAG file's header and the 16-colour palette behind it, as the file
// stores them: what the viewer reads into its picture state and what the
// tool's decoders and encoder read and write.
#pragma once

#include <cstdint>

// The comment behind the signature ends with this byte; the header follows.
inline constexpr uint8_t kCommentEnd = 0x1A;

// screenMode bits.
inline constexpr uint8_t kMode200Lines = 0x01;
inline constexpr uint8_t kMode8Colours = 0x02;
inline constexpr uint8_t kModeDigitalPalette = 0x04;
inline constexpr uint8_t kMode256Colours = 0x80;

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
#pragma pack(pop)

static_assert(sizeof(MagHeader) == 32, "the MAG header is 32 bytes");
static_assert(sizeof(Palette) == 48, "the palette is 48 bytes");
