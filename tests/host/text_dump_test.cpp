#include "text_dump.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A newline at the very end adds no empty line, so the count of 51 holds with or without one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void Put(platform::TextScreen& text, int column, int row, uint16_t word, uint8_t attribute) {
  const size_t index = static_cast<size_t>(platform::TextScreen::Index(column, row));
  text.characters[index] = word;
  text.attributes[index] = attribute;
}

TEST(TextDump, RowsOfCharactersThenRowsOfAttributes) {
  platform::TextScreen text;
  // With the key line on, row 24 would show labels instead of the Z put there.
  text.functionKeyLineShown = false;
  const uint16_t kan = (0x34 - 0x20) | (0x41 << 8);  // 漢, JIS 3441h, in both of its cells
  Put(text, 0, 0, 'A', 0xE1);
  Put(text, 1, 0, kan, 0xC5);
  Put(text, 2, 0, kan, 0xC5);
  Put(text, 3, 0, 0xB1, 0x21);  // ｱ
  Put(text, 4, 0, 0x98, 0x41);  // ┌ of the graphic characters
  Put(text, 5, 0, 0x1B, 0xE1);  // ESC in the text screen shows as its picture
  Put(text, 6, 0, 0x5C, 0xE1);
  Put(text, 79, 24, 'Z', 0x00);

  const std::vector<std::string> lines = Lines(host::TextDump(text));
  ASSERT_EQ(lines.size(), 51u);
  // Seven cells give six characters, as 漢 fills two; 73 blanks complete the 80.
  EXPECT_EQ(lines[0], "A漢ｱ┌␛\\" + std::string(73, ' '));
  EXPECT_EQ(lines[1], std::string(80, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "Z");
  EXPECT_EQ(lines[25], "--");
  std::string row0 = "E1 C5 C5 21 41 E1 E1";
  for (int i = 7; i < 80; ++i) row0 += " E1";
  EXPECT_EQ(lines[26], row0);
  EXPECT_EQ(lines[50].substr(lines[50].size() - 5), "E1 00");
  EXPECT_EQ(lines[50].size(), 80u * 3 - 1);
}

TEST(TextDump, ARightHalfOverwrittenLeavesTheLeftHalfAndTheNewCharacter) {
  platform::TextScreen text;
  const uint16_t kan = (0x34 - 0x20) | (0x41 << 8);
  Put(text, 0, 0, kan, 0xE1);
  Put(text, 1, 0, 'x', 0xE1);  // over the right half
  Put(text, 2, 0, kan, 0xE1);  // two of the same kanji side by side
  Put(text, 3, 0, kan, 0xE1);
  Put(text, 4, 0, kan, 0xE1);
  Put(text, 5, 0, kan, 0xE1);
  const std::vector<std::string> lines = Lines(host::TextDump(text));
  // substr counts UTF-8 bytes, three for each 漢. Four equal cells must pair up as two characters.
  EXPECT_EQ(lines[0].substr(0, 3 + 1 + 3 + 3 + 1), "漢x漢漢 ");
}

TEST(TextDump, FunctionKeyLineShowsOnRowTwentyFiveWhileOn) {
  platform::TextScreen text;
  text.functionKeyLineShown = true;
  const std::vector<std::string> lines = Lines(host::TextDump(text));
  EXPECT_EQ(lines[24].substr(0, 4 + 6 + 1 + 6), "     C1     CU   ");
  EXPECT_EQ(lines[50].substr(0, 5 * 3), "E1 E1 E1 E1 E5 ");
  text.functionKeyLineShown = false;
  // Only the flag changed, so no label may linger in the row.
  EXPECT_EQ(Lines(host::TextDump(text))[24], std::string(80, ' '));
}

}  // namespace
