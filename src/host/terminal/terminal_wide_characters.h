// How a double-width character of the text layer takes its two cells on any
// terminal. Terminals disagree on the width of the "ambiguous" characters
// (east_asian_width.h), which PC-98 text draws double-width. The front-end
// measures how the terminal draws one (a box-drawing line, the case that
// matters for tables) and, where it is one cell wide, draws the character in
// the left cell and a joining half in the right, so a table keeps its shape
// whatever the terminal's width tables.
#pragma once

#include <string_view>

namespace host::terminal {

// What the right cell of a double-width character drawn one cell wide
// shows: the horizontal stroke that carries a box-drawing line on to the
// next character, else a blank.
std::string_view JoiningRightHalf(std::string_view glyph);

}  // namespace host::terminal
