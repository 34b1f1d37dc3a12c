// The text screen as it shows: each row's cells with their characters and
// attributes (the function-key labels on row 25 while that line is shown),
// which cells hold the left and right halves of a double-byte character, and
// what each character is in Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "text_screen.h"

namespace host {

enum class CellPart { kHalfWidth, kLeftHalf, kRightHalf };

struct DisplayedRow {
  std::array<uint16_t, pc98::kTextColumns> words{};
  std::array<uint8_t, pc98::kTextColumns> attributes{};
  std::array<CellPart, pc98::kTextColumns> parts{};
};

// Row 0-24 of the screen as it shows.
DisplayedRow DisplayedTextRow(const platform::TextScreen& text, int row);

// A character word of a double-byte character has a non-zero high byte.
inline bool IsDoubleByteWord(uint16_t word) { return (word >> 8) != 0; }
// The JIS X 0208 row/cell word (row in the high byte) of a double-byte
// character word.
inline uint16_t JisOfWord(uint16_t word) {
  return static_cast<uint16_t>((((word & 0xFF) + 0x20) << 8) | (word >> 8));
}
// The Shift-JIS bytes of a JIS X 0208 row/cell word.
std::string SjisOfJis(uint16_t jis);

// The character of a cell word in UTF-8. Control codes show as their control
// pictures (NUL as a blank), the graphic characters as their Unicode
// counterparts, so a dump or a terminal never receives a control byte.
std::string CellUtf8(uint16_t word);

}  // namespace host
