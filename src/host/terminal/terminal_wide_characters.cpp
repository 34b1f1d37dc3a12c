#include "terminal_wide_characters.h"

#include "utf8.h"

namespace host::terminal {
namespace {

// The box-drawing characters of JIS row 8 (08-01 to 08-32) with a stroke
// to the right, and that stroke. The vertical strokes stay in the left cell.
struct Joining {
  char32_t character, rightStroke;
};
constexpr char32_t kLight = 0x2500, kHeavy = 0x2501;
constexpr Joining kJoinings[] = {
    {0x2500, kLight},  // ─ light horizontal
    {0x250C, kLight},  // ┌ light down and right
    {0x2514, kLight},  // └ light up and right
    {0x251C, kLight},  // ├ light vertical and right
    {0x252C, kLight},  // ┬ light down and horizontal
    {0x2534, kLight},  // ┴ light up and horizontal
    {0x253C, kLight},  // ┼ light vertical and horizontal
    {0x2501, kHeavy},  // ━ heavy horizontal
    {0x250F, kHeavy},  // ┏ heavy down and right
    {0x2517, kHeavy},  // ┗ heavy up and right
    {0x2523, kHeavy},  // ┣ heavy vertical and right
    {0x2533, kHeavy},  // ┳ heavy down and horizontal
    {0x253B, kHeavy},  // ┻ heavy up and horizontal
    {0x254B, kHeavy},  // ╋ heavy vertical and horizontal
    {0x2520, kLight},  // ┠ vertical heavy and right light
    {0x252F, kHeavy},  // ┯ down light and horizontal heavy
    {0x2537, kHeavy},  // ┷ up light and horizontal heavy
    {0x253F, kHeavy},  // ┿ vertical light and horizontal heavy
    {0x251D, kHeavy},  // ┝ vertical light and right heavy
    {0x2530, kLight},  // ┰ down heavy and horizontal light
    {0x2538, kLight},  // ┸ up heavy and horizontal light
    {0x2542, kLight},  // ╂ vertical heavy and horizontal light
};

}  // namespace

std::string_view JoiningRightHalf(std::string_view glyph) {
  const char32_t code = FirstCodePoint(glyph);
  for (const Joining& joining : kJoinings) {
    if (joining.character == code) return joining.rightStroke == kLight ? "\u2500" : "\u2501";
  }
  return " ";
}

}  // namespace host::terminal
