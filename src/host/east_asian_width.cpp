#include "east_asian_width.h"

#include "utf8.h"

namespace host {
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

}  // namespace

bool DrawnWideEverywhere(std::string_view glyph) {
  const char32_t code = FirstCodePoint(glyph);
  for (const Range& range : kWideEverywhere) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

}  // namespace host
