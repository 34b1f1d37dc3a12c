/*
 * Turns a stored palette colour into the one a given DAC showed, and names that DAC's depth. Widen
 * packs the three channels into one word, masks off the bits the DAC lacks and fills the gap with
 * copies of the top bits, so a full channel reaches 0xFF and zero stays 0.
 */
#include "machine_colours.h"

namespace codec {

namespace {

uint32_t Packed(Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }
Rgb Unpacked(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// The top four bits repeated below themselves: 0xA0 becomes 0xAA.
uint32_t FourBits(uint32_t rgb) {
  // Masked before the shift, or red's low bits would land in green's top bits, and green's in
  // blue's.
  rgb &= 0xF0F0F0;
  return rgb | rgb >> 4;
}

}  // namespace

Rgb Widen(Rgb colour, Dac dac, bool colours256) {
  uint32_t rgb = Packed(colour);
  switch (dac) {
    case Dac::kPc98:
      return colours256 ? colour : Unpacked(FourBits(rgb));
    case Dac::k4Bits:
      return Unpacked(FourBits(rgb));
    case Dac::kRgb565:
      // Green keeps six bits and repeats two, red and blue keep five and repeat three: 0x84 in
      // green gives 0x86, 0x88 in red 0x8C.
      return Unpacked((rgb & 0xF8FCF8) | (rgb >> 5 & 0x070007) | (rgb >> 6 & 0x000300));
    case Dac::k3Bits:
      rgb &= 0xE0E0E0;
      // 0xA0 gives 0xA0 | 0x14 | 0x02 = 0xB6; the last mask drops the bit that crosses into the
      // next channel.
      return Unpacked(rgb | rgb >> 3 | (rgb >> 6 & 0x030303));
    case Dac::kX68000:
      // Bit 10 is green's bit 2, the intensity bit: it lights the low bit
      // of all three channels.
      return Unpacked((rgb & 0xF8F8F8) | (rgb >> 10 & 1) * 0x040404 | (rgb >> 6 & 0x030303));
    case Dac::k5Bits:
      return Unpacked((rgb & 0xF8F8F8) | (rgb >> 5 & 0x070707));
    case Dac::kAsStored:
      break;
  }
  return colour;
}

std::string_view DacText(Dac dac, bool colours256) {
  switch (dac) {
    case Dac::kPc98:
      return colours256 ? "8 bits a channel" : "4 bits a channel";
    case Dac::k4Bits:
      return "4 bits a channel";
    case Dac::kRgb565:
      return "red 5, green 6, blue 5 bits";
    case Dac::k3Bits:
      return "3 bits a channel";
    case Dac::kX68000:
      return "5 bits a channel and an intensity bit";
    case Dac::k5Bits:
      return "5 bits a channel";
    case Dac::kAsStored:
      break;
  }
  return "8 bits a channel";
}

}  // namespace codec
