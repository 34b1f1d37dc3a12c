// The text layer under tmux at the sizes people's terminals have: every
// character of the rows shown stands whole in its place, tables included,
// and stays so across a resize. What tmux shows is compared with the
// snapshot's text dump of the same screen.
#include <clocale>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tmux_test.h"

namespace {

using tmux_test::Exists;
using tmux_test::ReadFile;
using tmux_test::TmuxTest;
using tmux_test::WaitFor;

// A terminal size and where the text's cells go in it: text column c at
// terminal column textLeft + c (for c below the terminal's width), text row
// r at terminal row textTop + r (for r below textRows): the rows stand
// together, as on the screen, whatever the terminal's height.
struct Size {
  int columns, rows;
  int textLeft, textTop, textRows;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

struct Character {
  std::string utf8;
  char32_t code = 0;
};

std::vector<Character> Characters(const std::string& line) {
  std::vector<Character> characters;
  std::mbstate_t state{};
  for (size_t i = 0; i < line.size();) {
    wchar_t wide = 0;
    size_t length = std::mbrtowc(&wide, line.data() + i, line.size() - i, &state);
    if (length == 0 || length > line.size() - i) length = 1, wide = L'?';
    characters.push_back({line.substr(i, length), static_cast<char32_t>(wide)});
    i += length;
  }
  return characters;
}

// A screen line as tmux holds it: one entry a cell, empty for the right
// half of a character tmux draws two cells wide.
std::vector<std::string> ScreenCells(const std::string& line) {
  std::vector<std::string> cells;
  for (const Character& character : Characters(line)) {
    cells.push_back(character.utf8);
    if (wcwidth(static_cast<wchar_t>(character.code)) == 2) cells.emplace_back();
  }
  return cells;
}

// How wide a dump character is on the text screen. The documents and
// names here hold no PC-98 graphic characters, so every character beyond
// ASCII but half-width katakana is a double-byte one.
int TextWidth(char32_t code) { return code >= 0x80 && !(code >= 0xFF61 && code <= 0xFF9F) ? 2 : 1; }

// Where the screen differs from the dump, or "" when every visible
// character of the rows shown stands whole in its cell.
std::string Mismatch(const std::string& dump, const std::string& screen, const Size& size) {
  const std::vector<std::string> dumpLines = Lines(dump), screenLines = Lines(screen);
  if (dumpLines.size() < 51 || dumpLines[25] != "--") return "no whole dump";
  const int textColumns = std::min(80, size.columns);
  for (int row = 0; row < size.textRows; ++row) {
    const size_t screenRow = static_cast<size_t>(size.textTop + row);
    const std::vector<std::string> cells =
        ScreenCells(screenRow < screenLines.size() ? screenLines[screenRow] : std::string());
    const auto cellAt = [&](int column) {
      return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string(" ");
    };
    const std::string& attributes = dumpLines[26 + static_cast<size_t>(row)];
    int column = 0;
    for (const Character& character : Characters(dumpLines[static_cast<size_t>(row)])) {
      const int width = TextWidth(character.code);
      const bool visible = std::stoi(attributes.substr(static_cast<size_t>(column) * 3, 2), nullptr, 16) & 1;
      if (visible && character.utf8 != " " && column + width <= textColumns) {
        const int at = size.textLeft + column;
        const std::string rightHalf = width == 2 ? cellAt(at + 1) : "";
        const bool whole = cellAt(at) == character.utf8 &&
                           (width == 1 || rightHalf.empty() || rightHalf == " " || rightHalf == "\u2500" ||
                            rightHalf == "\u2501");
        if (!whole) {
          return "text row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + ": want " +
                 character.utf8 + ", have " + cellAt(at) + rightHalf + "\n" + screen;
        }
      }
      column += width;
    }
  }
  return "";
}

class TextLayoutTest : public TmuxTest {
 protected:
  void SetUp() override {
    TmuxTest::SetUp();
    if (IsSkipped()) return;
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The test card's document has a table of box drawing and kanji.
    for (const char* name : {"TESTCARD.MAG", "TESTCARD.DOC"}) {
      std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir_.path() + "/" + name);
    }
  }

  std::string Dump(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "/snap/%04d.txt", number);
    return ReadFile(dir_.path() + name);
  }

  // Waits for the screen to show snapshot `number` as it should at this size.
  void ExpectShown(int number, const Size& size) {
    std::string mismatch;
    const bool shown = WaitFor([&] { return (mismatch = Mismatch(Dump(number), Screen(), size)).empty(); });
    EXPECT_TRUE(shown) << size.columns << "x" << size.rows << ", screen " << number << ": " << mismatch;
  }
};

const Size kSizes[] = {
    {80, 24, 0, 0, 24},
    {80, 25, 0, 0, 25},
    {100, 30, 10, 2, 25},  // the picture on the text's 80 x 25 cells, centred
    {60, 20, 0, 0, 20},
    {132, 43, 26, 9, 25},
};

class TextLayoutAtSize : public TextLayoutTest, public ::testing::WithParamInterface<Size> {};

TEST_P(TextLayoutAtSize, NameLineAndDocumentTableShowWhole) {
  const Size size = GetParam();
  Start("ZEDEZO_TERMINAL=blocks", size.columns, size.rows);
  ExpectShown(1, size);
  SendKeys("Home");  // the companion document, with its table
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0002.txt"); }));
  ExpectShown(2, size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextLayoutAtSize, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

TEST_F(TextLayoutTest, StaysWholeAcrossResizes) {
  Start("ZEDEZO_TERMINAL=blocks", kSizes[1].columns, kSizes[1].rows);
  ExpectShown(1, kSizes[1]);
  SendKeys("Home");
  ASSERT_TRUE(WaitFor([&] { return Exists(dir_.path() + "/snap/0002.txt"); }));
  ExpectShown(2, kSizes[1]);
  for (const Size& size : {kSizes[3], kSizes[2], kSizes[0], kSizes[1]}) {
    Tmux("resize-window -t viewer -x " + std::to_string(size.columns) + " -y " + std::to_string(size.rows));
    ExpectShown(2, size);
  }
}

}  // namespace
