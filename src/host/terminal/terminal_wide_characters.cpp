#include "terminal_wide_characters.h"

#include <cstdint>

namespace host::terminal {
namespace {

struct Range {
  char32_t first, last;
};

// The East Asian Wide and Fullwidth blocks that JIS X 0208 and NEC's row 13
// reach, and the rest of the CJK planes.
constexpr Range kWideEverywhere[] = {
    {0x1100, 0x115F},    // Hangul initial jamo
    {0x2E80, 0x303E},    // CJK radicals, ideographic description, CJK symbols and punctuation
    {0x3041, 0x33FF},    // kana, bopomofo, Hangul compatibility jamo, kanbun, enclosed CJK, CJK compatibility
    {0x3400, 0x4DBF},    // CJK extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFF60},    // full-width forms
    {0xFFE0, 0xFFE6},    // full-width signs
    {0x20000, 0x3FFFD},  // CJK extensions B and beyond
};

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

// The first code point of a UTF-8 string; 0 when there is none.
char32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto byte = [&](size_t i) { return i < utf8.size() ? static_cast<uint8_t>(utf8[i]) & 0x3Fu : 0u; };
  const uint8_t lead = static_cast<uint8_t>(utf8[0]);
  if (lead < 0x80) return lead;
  if (lead < 0xE0) return (char32_t{lead & 0x1Fu} << 6) | byte(1);
  if (lead < 0xF0) return (char32_t{lead & 0x0Fu} << 12) | (byte(1) << 6) | byte(2);
  return (char32_t{lead & 0x07u} << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
}

}  // namespace

bool DrawnWideEverywhere(std::string_view glyph) {
  const char32_t code = FirstCodePoint(glyph);
  for (const Range& range : kWideEverywhere) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

std::string_view JoiningRightHalf(std::string_view glyph) {
  const char32_t code = FirstCodePoint(glyph);
  for (const Joining& joining : kJoinings) {
    if (joining.character == code) return joining.rightStroke == kLight ? "\u2500" : "\u2501";
  }
  return " ";
}

}  // namespace host::terminal
