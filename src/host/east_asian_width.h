// Which characters every terminal draws two cells wide. Terminals agree on
// the East Asian Wide and Fullwidth characters (kanji, kana, full-width
// forms) but not on the "ambiguous" ones, which PC-98 text draws
// double-width too: the box drawing of JIS row 8, Greek, Cyrillic, many
// symbols.
#pragma once

#include <string_view>

namespace host {

// True when every terminal draws this UTF-8 character (its first code
// point) two cells wide: East Asian Wide or Fullwidth.
bool DrawnWideEverywhere(std::string_view glyph);

}  // namespace host
