#include "text_cells.h"

#include <string_view>

#include "ank_graphics.h"
#include "sjis.h"
#include "utf8.h"
#include "transcript.h"

namespace host {
namespace {

// The function-key line of MS-DOS on the PC-98: ten labels of six cells in
// reverse, in two groups of five.
constexpr std::string_view kFunctionKeyLabels[10] = {" C1   ", " CU   ", " CA   ", " S1   ", " SU   ",
                                                     " VOID ", " NWL  ", " INS  ", " REP  ", " ^Z   "};
constexpr int kFirstLabelColumn = 4;
constexpr int kLabelStep = 7;
constexpr int kGroupGap = 4;
constexpr uint8_t kLabelAttribute = 0xE5;  // white, reverse, visible
constexpr uint8_t kGapAttribute = 0xE1;

void FillFunctionKeyLine(DisplayedRow& out) {
  out.words.fill(0x20);
  out.attributes.fill(kGapAttribute);
  for (int key = 0; key < 10; ++key) {
    const int start = kFirstLabelColumn + key * kLabelStep + (key >= 5 ? kGroupGap : 0);
    for (size_t i = 0; i < kFunctionKeyLabels[key].size(); ++i) {
      out.words[static_cast<size_t>(start) + i] = static_cast<uint8_t>(kFunctionKeyLabels[key][i]);
      out.attributes[static_cast<size_t>(start) + i] = kLabelAttribute;
    }
  }
}


}  // namespace

DisplayedRow DisplayedTextRow(const platform::TextScreen& text, int row) {
  DisplayedRow out;
  if (row == pc98::kTextRows - 1 && text.functionKeyLineShown) {
    FillFunctionKeyLine(out);
    return out;
  }
  const int first = platform::TextScreen::Index(0, row);
  // A double-byte character holds its word in two cells: the first of a
  // pair is the left half, the next cell with the same word its right half.
  // A left half whose right half was overwritten shows alone.
  bool expectRight = false;
  for (int column = 0; column < pc98::kTextColumns; ++column) {
    const size_t cell = static_cast<size_t>(column);
    out.words[cell] = text.characters[static_cast<size_t>(first + column)];
    out.attributes[cell] = text.attributes[static_cast<size_t>(first + column)];
    if (!IsDoubleByteWord(out.words[cell])) {
      out.parts[cell] = CellPart::kHalfWidth;
      expectRight = false;
    } else if (expectRight && out.words[cell] == out.words[cell - 1]) {
      out.parts[cell] = CellPart::kRightHalf;
      expectRight = false;
    } else {
      out.parts[cell] = CellPart::kLeftHalf;
      expectRight = true;
    }
  }
  return out;
}

std::string SjisOfJis(uint16_t jis) {
  const int row = jis >> 8, cell = jis & 0xFF;
  const int lead = (row + 1) / 2 + (row <= 0x5E ? 0x70 : 0xB0);
  const int trail = (row & 1) ? cell + (cell >= 0x60 ? 0x20 : 0x1F) : cell + 0x7E;
  return std::string{static_cast<char>(lead), static_cast<char>(trail)};
}

std::string CellUtf8(uint16_t word) {
  if (IsDoubleByteWord(word)) {
    const uint16_t jis = JisOfWord(word);
    const int row = jis >> 8, cell = jis & 0xFF;
    if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return "\xEF\xBF\xBD";  // U+FFFD
    return sjis::ToUtf8(SjisOfJis(jis));
  }
  const uint8_t code = static_cast<uint8_t>(word);
  std::string out;
  if (const char32_t graphic = AnkGraphicUnicode(code); graphic != 0) {
    AppendUtf8(graphic, out);
  } else if (code == 0x00) {
    out = " ";
  } else if (code < 0x20 || code == 0x7F) {
    out = ControlPicture(code);
  } else if ((code >= 0x20 && code < 0x7F) || (code >= 0xA1 && code <= 0xDF)) {
    out = sjis::ToUtf8(std::string(1, static_cast<char>(code)));
  } else {
    out = "\xEF\xBF\xBD";  // a code the half-width set leaves empty
  }
  return out;
}

}  // namespace host
