// The resident palette keeper's block in DOS memory: found by its signature
// before every load, then given the shown palette and the tone in force.
#pragma once

#include <cstdint>

#include "dos.h"

// Layout of the keeper's block, as offsets from its start.
struct ResidentPalette {
  static constexpr int kSignatureOffset = 0;   // "pal98 grb" and a zero byte
  static constexpr int kSignatureBytes = 10;
  static constexpr int kToneOffset = 10;       // tone in per cent
  static constexpr int kPaletteOffset = 16;    // 48 levels 0-15, green, red, blue
  static constexpr int kPaletteBytes = 48;
};

// The block found by the last search, or null.
extern platform::FarPointer residentPalette;

platform::FarPointer FindResidentPalette();
void StoreResidentPalette(platform::FarPointer block, const uint8_t* values);
