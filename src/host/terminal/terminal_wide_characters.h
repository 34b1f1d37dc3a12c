// How a double-width character of the text layer takes its two cells on any
// terminal. Terminals agree on the width of East Asian wide characters
// (kanji, kana, full-width forms) but not on the "ambiguous" ones, which
// PC-98 text draws double-width too: the box drawing of JIS row 8, Greek,
// Cyrillic, many symbols. The front-end measures how the terminal draws one
// (a box-drawing line, the case that matters for tables) and, where it is one
// cell wide, draws the character in the left cell and a joining half in the
// right, so a table keeps its shape whatever the terminal's width tables.
#pragma once

#include <string_view>

namespace host::terminal {

// True when every terminal draws this UTF-8 character (its first code
// point) two cells wide: East Asian Wide or Fullwidth.
bool DrawnWideEverywhere(std::string_view glyph);

// What the right cell of a double-width character drawn one cell wide
// shows: the horizontal stroke that carries a box-drawing line on to the
// next character, else a blank.
std::string_view JoiningRightHalf(std::string_view glyph);

}  // namespace host::terminal
