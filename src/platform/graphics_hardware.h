// The graphics side of the PC-9801 as the program touches it: four planes of
// graphics memory, the graphic charger (GRCG), the analog palette and the
// display flags. Port writes and plane stores are inline: the decoder drives
// them 32000 times a picture.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pc98_facts.h"

namespace platform {

struct GraphicsHardware {
  // Plane k holds bit k of every pixel's colour number: 0 blue, 1 red,
  // 2 green, 3 intensity. Bit 7 of a byte is the leftmost of its 8 dots.
  std::array<std::array<uint8_t, pc98::kPlaneBytes>, 4> planes{};

  // Graphic charger: mode register (7Ch) and the four tile registers (7Eh),
  // which successive writes fill in plane order; a mode write restarts the cycle.
  // The tile registers hold 8 bits, their index 2, but both are kept in
  // wider types: the compiler must assume that a byte-typed access touches
  // any object, so byte-typed tile state would be stored and reloaded around
  // every tile write, chaining each to the one before it through memory.
  // That chain was the decoder's hot path.
  uint8_t grcgMode = 0;
  std::array<uint16_t, 4> tiles{};
  uint32_t tileIndex = 0;

  // Analog palette: index register (A8h) and 16 entries of green, red, blue
  // levels 0-15.
  uint8_t paletteIndex = 0;
  std::array<std::array<uint8_t, 3>, 16> palette{};

  bool analogMode = false;     // mode F/F 2 bit 0 (6Ah <- 01h)
  bool lines200 = false;       // int 18h AH=42h CH=80h: 640 x 200, plane lines 0-199
  bool graphicsShown = false;  // int 18h AH=40h / 41h

  bool GrcgTileWriteOn() const {
    return (grcgMode & (pc98::kGrcgEnable | pc98::kGrcgReadModifyWrite)) == pc98::kGrcgEnable;
  }

  void WriteTileRegister(uint8_t value) {
    tiles[tileIndex] = value;
    tileIndex = (tileIndex + 1) & 3;
  }

  // A CPU store into graphics memory. With the GRCG in tile-write mode the
  // stored byte is ignored and every enabled plane takes its tile register;
  // otherwise the byte goes to the plane the segment addresses. The offset is
  // taken modulo 32 KB, as the address lines do.
  void Store(int plane, uint32_t offset, uint8_t value) {
    offset &= pc98::kPlaneBytes - 1;
    if (grcgMode == pc98::kGrcgEnable) {
      // Tile write to all four planes, as the decoder draws: no plane to skip.
      for (int k = 0; k < 4; ++k) planes[k][offset] = static_cast<uint8_t>(tiles[k]);
    } else if (GrcgTileWriteOn()) {
      const uint8_t disabled = grcgMode & pc98::kGrcgPlaneDisableMask;
      for (int k = 0; k < 4; ++k) {
        if (!(disabled & (1u << k))) planes[k][offset] = static_cast<uint8_t>(tiles[k]);
      }
    } else if (grcgMode & pc98::kGrcgEnable) {
      // Read-modify-write: the stored byte selects the dots that take the tiles.
      const uint8_t disabled = grcgMode & pc98::kGrcgPlaneDisableMask;
      for (int k = 0; k < 4; ++k) {
        if (!(disabled & (1u << k))) {
          planes[k][offset] = static_cast<uint8_t>((planes[k][offset] & ~value) | (tiles[k] & value));
        }
      }
    } else {
      planes[plane][offset] = value;
    }
  }

  // count tile-write cycles in a row: cycle i writes the tile registers with
  // tileBytes[0][i] to tileBytes[3][i] in turn, then stores value at
  // offset + i. The result, tile registers included, is that of the cycles
  // one by one. With the GRCG in tile-write mode to all planes and the
  // register cycle at plane 0, the planes simply take the bytes: a run is
  // copied, which is what makes a whole picture line cheap.
  void TileWriteRun(int plane, uint32_t offset, uint32_t count, const uint8_t* const tileBytes[4], uint8_t value) {
    if (count == 0) return;
    if (grcgMode != pc98::kGrcgEnable || tileIndex != 0) {
      for (uint32_t i = 0; i < count; ++i) {
        for (int k = 0; k < 4; ++k) WriteTileRegister(tileBytes[k][i]);
        Store(plane, offset + i, value);
      }
      return;
    }
    for (int k = 0; k < 4; ++k) {
      CopyIntoPlane(k, offset, tileBytes[k], count);
      tiles[k] = tileBytes[k][count - 1];
    }
  }

  // Colour number of dot (x, y) of plane line y, 0-15.
  int PixelAt(int x, int y) const {
    const uint32_t offset = static_cast<uint32_t>(y) * 80 + (x >> 3);
    const int bit = 7 - (x & 7);
    int colour = 0;
    for (int k = 0; k < 4; ++k) colour |= ((planes[k][offset] >> bit) & 1) << k;
    return colour;
  }

 private:
  // Bytes to consecutive offsets of plane k, wrapping at 32 KB as stores do;
  // a run longer than the plane leaves its later bytes, as a store loop would.
  void CopyIntoPlane(int k, uint32_t offset, const uint8_t* bytes, uint32_t count) {
    offset &= pc98::kPlaneBytes - 1;
    while (count > 0) {
      const uint32_t n = std::min(count, pc98::kPlaneBytes - offset);
      std::memcpy(planes[k].data() + offset, bytes, n);
      bytes += n;
      count -= n;
      offset = 0;
    }
  }
};

}  // namespace platform
