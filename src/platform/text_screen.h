// Text VRAM of the PC-9801: 80 x 25 cells, each a 16-bit character word and
// an attribute byte, plus the display flags the console and the BIOS set.
#pragma once

#include <array>
#include <cstdint>

#include "pc98_facts.h"

namespace platform {

// PC-98 text attribute byte (text VRAM at A200h):
// bit 0 visible (secret when 0), 1 blink, 2 reverse, 3 underline,
// 4 vertical line, bits 5-7 blue, red, green.
struct TextAttribute {
  uint8_t value = 0xE1;

  bool Visible() const { return value & 0x01; }
  bool Blink() const { return value & 0x02; }
  bool Reverse() const { return value & 0x04; }
  bool Underline() const { return value & 0x08; }
  bool VerticalLine() const { return value & 0x10; }
  // Digital colour number 0-7 as bits G R B (bit 2 green, 1 red, 0 blue).
  int Colour() const { return value >> 5; }
};

// The PC-98 attribute byte for an attribute code of the console: colour in
// bits 0-2 (1 blue, 2 green, 4 red), blink, reverse, underline and vertical
// line in bits 8-11. So 271 gives E3h, 14 gives C1h, 15 gives E1h.
inline uint8_t AttributeByteForCode(uint16_t code) {
  const unsigned blue = code & 1, green = (code >> 1) & 1, red = (code >> 2) & 1;
  return static_cast<uint8_t>(0x01 | (((code >> 8) & 0x0F) << 1) | (blue << 5) | (red << 6) | (green << 7));
}

struct TextScreen {
  static constexpr int kCells = pc98::kTextColumns * pc98::kTextRows;

  // Character word of each cell: an ANK character is its code; a double-byte
  // character has low byte = first JIS byte - 20h and high byte = second JIS
  // byte, the same word in both of its cells.
  std::array<uint16_t, kCells> characters{};
  std::array<uint8_t, kCells> attributes{};

  bool shown = true;                  // int 18h AH=0Ch / 0Dh
  bool cursorShown = true;            // ESC [>5l / [>5h
  bool functionKeyLineShown = true;   // ESC [>1l / [>1h: row 25 shows the key labels
  int cursorColumn = 0;               // output position, 0-based screen cell
  int cursorRow = 0;

  TextScreen() {
    characters.fill(0x20);
    attributes.fill(0xE1);
  }

  static int Index(int column, int row) { return row * pc98::kTextColumns + column; }
  // The console's rows: 24 while the function-key line is shown, else 25.
  int ConsoleRows() const { return functionKeyLineShown ? pc98::kTextRows - 1 : pc98::kTextRows; }
};

}  // namespace platform
