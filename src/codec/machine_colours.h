// How the machine that saved a picture showed its palette: its DAC holds a
// few top bits of each 8-bit channel the file stores, and widening them as
// the machine did gives the colours its screen showed.
#pragma once

#include <string_view>

#include "mag_contents.h"

namespace codec {

enum class Dac {
  kPc98,      // 16 colours: 4 bits a channel; 256 colours: the bytes as stored
  k4Bits,     // 4 bits a channel (PC-88, PC-88VA's 200-line modes)
  kRgb565,    // red 5, green 6, blue 5 bits (PC-88VA)
  k3Bits,     // 3 bits a channel (MSX2)
  kX68000,    // 5 bits a channel and an intensity bit shared by the three
  k5Bits,     // 5 bits a channel (FM TOWNS)
  kAsStored,  // 8 bits a channel (PC-8001's digital colours, Macintosh)
};

Rgb Widen(Rgb colour, Dac dac, bool colours256);

// The DAC's name for `mag info`: "4 bits a channel", ...
std::string_view DacText(Dac dac, bool colours256);

}  // namespace codec
