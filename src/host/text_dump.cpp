/*
 * Walks the displayed cells once, gathering characters and attributes in separate strings that are
 * joined at the end.
 */
#include "text_dump.h"

#include <cstdio>

#include "text_cells.h"

namespace host {

std::string TextDump(const platform::TextScreen& text) {
  std::string out;
  std::string attributes;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const DisplayedRow cells = DisplayedTextRow(text, row);
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      const size_t cell = static_cast<size_t>(column);
      // A right half adds no character, but its attribute is still written below.
      if (cells.parts[cell] != CellPart::kRightHalf) out += CellUtf8(cells.words[cell]);
      // Holds a blank, two digits and the terminating NUL.
      char hex[4];
      std::snprintf(hex, sizeof hex, column == 0 ? "%02X" : " %02X", cells.attributes[cell]);
      attributes += hex;
    }
    out += '\n';
    attributes += '\n';
  }
  return out + "--\n" + attributes;
}

}  // namespace host
