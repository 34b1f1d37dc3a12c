// A Pi picture (.PI) split into its parts. All numbers are big-endian:
//   "Pi", a comment (Shift-JIS) ending with 1Ah, any bytes up to a 0 byte
//   (a file copied without the 1Ah ends its comment at the 0), then:
//   0  1  mode: bit 7 = no palette stored, the default one is meant
//   1  2  pixel aspect n / m (2 / 1: each line shown twice)
//   3  1  bits a pixel, 4 or 8
//   4  4  the saving machine, four letters ("X68K", "PC88", ...)
//   8  2  length L of the machine's extension data, which follows
//   10+L  width and height, 2 bytes each
//   14+L  the palette, red, green, blue, 2^bits entries (unless mode bit 7)
//   then the compressed bit stream, most significant bit first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine_colours.h"
#include "mag_contents.h"

namespace codec {

inline constexpr uint8_t kPiModeDefaultPalette = 0x80;

struct PiFile {
  std::vector<uint8_t> bytes;
  std::string comment;          // up to the 1Ah (or the 0), as stored
  uint64_t headerPosition = 0;  // the byte behind the 0 that ends the comment
  uint8_t mode = 0;
  uint8_t aspectN = 0, aspectM = 0;
  uint8_t bitsPerPixel = 0;
  std::string machine;  // four bytes, as stored
  uint16_t extensionLength = 0;
  uint16_t width = 0, height = 0;
  std::vector<Rgb> palette;  // as stored, or the default one
  uint64_t streamPosition = 0;

  bool DefaultPalette() const { return mode & kPiModeDefaultPalette; }
  // The 200-line shape: pixels twice as tall as wide.
  bool TallPixels() const { return aspectN == 2 && aspectM == 1; }
  int Colours() const { return 1 << bitsPerPixel; }
};

// False with the reason for bytes that are no Pi picture far enough to have
// its header and palette.
bool ParsePiFile(std::vector<uint8_t> bytes, PiFile* file, std::string* error);

// Why the picture cannot be decoded (bits a pixel other than 4 or 8, no
// pixels, too many), or "" when it can.
std::string PiRefusal(const PiFile& file);

// How the saving machine showed the picture: its DAC, and whether its
// pixels were twice as tall as wide.
struct PiMachine {
  Dac dac = Dac::kPc98;
  bool tallPixels = false;
  const char* name = "PC-98";
};
PiMachine MachineOf(const PiFile& file);

}  // namespace codec
