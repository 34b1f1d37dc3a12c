// A reader for X11 PCF bitmap fonts (gzip-compressed, as Debian installs
// them): every glyph of the font, placed in a cell of the font's height and
// found by its BDF encoding (byte 1 << 8 | byte 2).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace host {

struct PcfGlyph {
  // Rows of the cell from the top, ascent + descent of the font; bit 31 of
  // a row is the cell's leftmost dot.
  std::vector<uint32_t> rows;
};

struct PcfFont {
  int ascent = 0;
  int descent = 0;
  std::map<uint16_t, PcfGlyph> glyphs;  // by encoding
};

// Reads the font at path (plain or gzip). False, with the reason in *error,
// when the file is missing or not a PCF font this reader understands.
bool ReadPcfFont(const std::string& path, PcfFont* font, std::string* error);

}  // namespace host
