/*
 * Exercises the two ways text reaches the screen: console calls bound to a window, and standard
 * output, which acts on escape sequences. A typical case builds a TestMachine, sets window,
 * attribute or position, writes, and reads cells back from machine.text. The console calls take no
 * machine argument, so a TestMachine has to be alive before them. Both outputs share one position.
 * Console calls count from 1, while the probe helpers and machine.text count from 0, so screen
 * column 11 is read as column 10.
 */
#include "text_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos.h"
#include "platform_probe.h"
#include "test_host.h"

namespace {

using probe::AttributeAt;
using probe::RowText;
using probe::WordAt;
using testing_host::TestMachine;

// Window 11-20 x 3-5 on the screen; output wraps, scrolls and clears only there.
struct WrapCase {
  const char* text;
  // Rows the position moves down when a row is full; 0 stays on the row and overwrites it.
  int wrapAdvance;
  int startRow;  // window-relative
  std::vector<std::string> rows;  // window rows 1-3, columns 11-20
  int curX, curY;
};

// The wrap comes as soon as the last column is filled: ten letters with advance 1 already leave
// the position at column 1 of row 2. With advance 0, 25 letters write A-J, then K-T over them,
// then U-Y over K-O, which leaves UVWXYPQRST and column 6.
TEST(TextConsole, WrapsAtTheRightEdgeByWrapAdvance) {
  const WrapCase cases[] = {
      {"ABCDEFGHIJKL", 1, 1, {"ABCDEFGHIJ", "KL", ""}, 3, 2},
      {"ABCDEFGHIJ", 1, 1, {"ABCDEFGHIJ", "", ""}, 1, 2},
      {"ABCDEFGHIJKL", 0, 1, {"KLCDEFGHIJ", "", ""}, 3, 1},
      {"ABCDEFGHIJ", 0, 1, {"ABCDEFGHIJ", "", ""}, 1, 1},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", 0, 2, {"", "UVWXYPQRST", ""}, 6, 2},
      // A wrap below the bottom row scrolls the window.
      {"ABCDEFGHIJKL", 1, 3, {"", "ABCDEFGHIJ", "KL"}, 3, 3},
      {"ABCDEFGHIJKL", 2, 1, {"ABCDEFGHIJ", "", "KL"}, 3, 3},
  };
  for (const WrapCase& c : cases) {
    TestMachine test;
    SetWindow(11, 3, 20, 5);
    SetWrapAdvance(c.wrapAdvance);
    MoveCursor(1, c.startRow);
    ConsolePrintf("%s", c.text);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(RowText(test.machine(), 2 + row, 10, 19), c.rows[row])
          << c.text << " wrapAdvance " << c.wrapAdvance << " window row " << row + 1;
    }
    platform::TextInfo info;
    GetTextInfo(&info);
    EXPECT_EQ(info.curX, c.curX) << c.text << " wrapAdvance " << c.wrapAdvance;
    EXPECT_EQ(info.curY, c.curY) << c.text << " wrapAdvance " << c.wrapAdvance;
    // Nothing leaks out of the window.
    EXPECT_EQ(RowText(test.machine(), 2, 0, 9), "");
    EXPECT_EQ(RowText(test.machine(), 2, 20), "");
  }
}

TEST(TextConsole, LongOutputIsWrittenWhole) {
  TestMachine test;
  const std::string text = std::string(300, 'x') + "E";
  // The result counts the bytes written, 300 + 1. At 80 to a row, 300 bytes fill three rows and 60
  // cells, so E lands at column 60 of row 3, counted from 0.
  EXPECT_EQ(ConsolePrintf("%s", text.c_str()), 301);
  EXPECT_EQ(WordAt(test.machine(), 60, 3), 'E');
  EXPECT_EQ(RowText(test.machine(), 2), std::string(80, 'x'));
}

TEST(TextConsole, LineFeedBelowTheWindowScrollsOnlyTheWindow) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  machine.text.characters.fill('#');
  SetWindow(3, 2, 12, 4);
  ClearWindow();
  SetTextAttr(0x204);  // red reverse: the new row must still be blank in the normal attribute
  // Line feed keeps the column, so the pairs step to the right and gh starts at window column 7.
  // The third line feed comes on the window's bottom row and scrolls ab off.
  ConsolePrintf("ab\ncd\nef\ngh");
  EXPECT_EQ(RowText(machine, 1, 2, 11), "  cd");
  EXPECT_EQ(RowText(machine, 2, 2, 11), "    ef");
  EXPECT_EQ(RowText(machine, 3, 2, 11), "      gh");
  EXPECT_EQ(RowText(machine, 0), std::string(80, '#'));
  EXPECT_EQ(RowText(machine, 4), std::string(80, '#'));
  EXPECT_EQ(RowText(machine, 2, 0, 1), "##");
  EXPECT_EQ(RowText(machine, 2, 12, 12), "#");
  EXPECT_EQ(CursorRow(), 3);
  // The row that scrolled in was blanked in the normal attribute.
  EXPECT_EQ(AttributeAt(machine, 2, 3), 0xE1);
  EXPECT_EQ(AttributeAt(machine, 8, 3), 0x45);
}

// 亜 is Shift-JIS 889Fh, JIS 3021h: the cell word is 10h | 21h << 8.
// 漢 is Shift-JIS 8ABFh, JIS 3441h: the word is 14h | 41h << 8.
TEST(TextConsole, DoubleByteCharacterFillsTwoCellsWithTheSameWord) {
  struct Case {
    const char* text;
    // The low byte is the JIS row less 20h, the high byte the JIS cell: E040h is JIS 5F21h, so 3Fh
    // | 21h << 8 = 213Fh. The double-byte space 8140h keeps a word of its own and is not stored as
    // two blanks.
    uint16_t word;
  } cases[] = {{"\x88\x9F", 0x2110}, {"\x8A\xBF", 0x4114}, {"\x81\x40", 0x2101}, {"\xE0\x40", 0x213F}};
  for (const Case& c : cases) {
    TestMachine test;
    SetWindow(1, 1, 80, 24);
    MoveCursor(5, 2);
    ConsolePrintf("%sZ", c.text);
    EXPECT_EQ(WordAt(test.machine(), 4, 1), c.word) << "have " << std::hex << WordAt(test.machine(), 4, 1);
    EXPECT_EQ(WordAt(test.machine(), 5, 1), c.word);
    EXPECT_EQ(WordAt(test.machine(), 6, 1), 'Z');
  }
}

// Nine digits leave one free cell in the ten-column window, and the character is not split, so it
// wraps first. With advance 0 it returns to column 0 of the same row and covers the digits 1 and
// 2.
TEST(TextConsole, DoubleByteCharacterWrapsBeforeTheRightEdge) {
  struct Case {
    int wrapAdvance;
    int row, column;  // 0-based screen cell that takes the character's left half
  } cases[] = {{1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    TestMachine test;
    platform::Machine& machine = test.machine();
    SetWindow(1, 1, 10, 3);
    SetWrapAdvance(c.wrapAdvance);
    ConsolePrintf("123456789\x88\x9F");
    EXPECT_EQ(WordAt(machine, 9, 0), ' ') << "wrapAdvance " << c.wrapAdvance << ": the last column stays empty";
    EXPECT_EQ(WordAt(machine, c.column, c.row), 0x2110) << "wrapAdvance " << c.wrapAdvance;
    EXPECT_EQ(WordAt(machine, c.column + 1, c.row), 0x2110) << "wrapAdvance " << c.wrapAdvance;
  }
}

TEST(TextConsole, LeadByteWithoutSecondByteShowsAsItself) {
  TestMachine test;
  SetWindow(1, 1, 80, 24);
  // The line feed after the first lead byte still acts and keeps the column, so A lands at column
  // 1 of row 1. The final 88h shows within this call; standard output can instead join a lead byte
  // to a second byte from a later write.
  ConsolePrintf("\x88\nA\x88");
  EXPECT_EQ(WordAt(test.machine(), 0, 0), 0x88);
  EXPECT_EQ(WordAt(test.machine(), 1, 1), 'A');
  EXPECT_EQ(WordAt(test.machine(), 2, 1), 0x88);
}

// Window from column 5; positions are window-relative.
TEST(TextConsole, ControlBytesMoveThePosition) {
  // Tab stops count from the window's left edge, at columns 1, 9 and 17, although the window
  // starts at screen column 5. After 17 the next stop would be 25, past the 20 columns, so the tab
  // goes to column 1 of the next row.
  struct Case {
    const char* name;
    int startX, startY;
    const char* text;
    int curX, curY;
    const char* row1;  // window row 1 afterwards
  } cases[] = {
      {"BS at the left edge", 1, 1, "\b\bA", 2, 1, "A"},
      {"BS steps back", 4, 1, "\bX", 4, 1, "X"},
      {"TAB from column 1", 1, 1, "\tA", 10, 1, "A"},
      {"TAB from column 8", 8, 1, "\t", 9, 1, ""},
      {"TAB from column 9", 9, 1, "\t", 17, 1, ""},
      {"TAB past the right edge wraps", 17, 1, "\t", 1, 2, ""},
      {"LF keeps the column", 4, 1, "\nA", 5, 2, ""},
      {"CR to the left edge", 4, 1, "\rA", 2, 1, "A"},
      {"BEL leaves all", 4, 1, "\a", 4, 1, ""},
  };
  for (const Case& c : cases) {
    TestMachine test;
    SetWindow(5, 1, 24, 5);
    MoveCursor(c.startX, c.startY);
    ConsolePrintf("%s", c.text);
    platform::TextInfo info;
    GetTextInfo(&info);
    EXPECT_EQ(info.curX, c.curX) << c.name;
    EXPECT_EQ(info.curY, c.curY) << c.name;
    std::string row1 = RowText(test.machine(), 0, 4, 23);
    // Cuts leading blanks, so row1 names just the text while curX checks the column. RowText has
    // dropped trailing blanks, so a blank row is empty here and the search gives npos.
    row1.erase(0, row1.find_first_not_of(' ') == std::string::npos ? row1.size() : row1.find_first_not_of(' '));
    EXPECT_EQ(row1, c.row1) << c.name;
  }
}

TEST(TextConsole, EscapeInConsoleOutputShowsAsACharacter) {
  TestMachine test;
  // The console does not interpret ESC: 1Bh takes a cell and the rest prints as text. Through
  // standard output the same bytes would clear the screen.
  ConsolePrintf("\x1b[2JA");
  EXPECT_EQ(WordAt(test.machine(), 0, 0), 0x1B);
  EXPECT_EQ(RowText(test.machine(), 0, 1), "[2JA");
}

TEST(TextConsole, SaveAndRestoreRectangleRoundTrip) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  SetWindow(1, 1, 80, 24);
  MoveCursor(3, 2);
  SetTextAttr(271);
  ConsolePrintf("AB\x88\x9F");
  // Four bytes a cell, for columns 2-7 of rows 2-3.
  uint8_t saved[4 * 6 * 2];
  ASSERT_EQ(SaveTextRect(2, 2, 7, 3, saved), 1);
  // Cell (3, 2) is 'A' in E3h: character word then attribute word, little-endian.
  EXPECT_EQ(saved[4 * 1 + 0], 'A');
  EXPECT_EQ(saved[4 * 1 + 1], 0);
  EXPECT_EQ(saved[4 * 1 + 2], 0xE3);
  EXPECT_EQ(saved[4 * 1 + 3], 0);
  // Index 3 is screen column 5: A and B take columns 3 and 4, and the double-byte character's left
  // half follows.
  EXPECT_EQ(saved[4 * 3 + 0], 0x10);
  EXPECT_EQ(saved[4 * 3 + 1], 0x21);

  // A copy, so the clear below does not change it. The whole screen can be compared because the
  // cells outside the rectangle were already blank in the normal attribute, as ClearWindow leaves
  // them.
  const auto before = machine.text;
  SetTextAttr(7);
  ClearWindow();
  ASSERT_EQ(RestoreTextRect(2, 2, 7, 3, saved), 1);
  EXPECT_EQ(machine.text.characters, before.characters);
  EXPECT_EQ(machine.text.attributes, before.attributes);
}

TEST(TextConsole, RectangleOffTheScreenIsRefusedAndNothingCopied) {
  struct Case {
    int left, top, right, bottom;
  } cases[] = {{0, 1, 80, 24}, {1, 0, 80, 24}, {1, 1, 81, 24}, {1, 1, 80, 26}, {5, 1, 4, 1}, {1, 5, 1, 4}};
  for (const Case& c : cases) {
    TestMachine test;
    // Room for 81 columns by 26 rows covers the largest rectangle asked for, and the AAh fill
    // reveals a stray write.
    std::vector<uint8_t> buffer(4 * 81 * 26, 0xAA);
    EXPECT_EQ(SaveTextRect(c.left, c.top, c.right, c.bottom, buffer.data()), 0)
        << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0xAA));
    const auto before = test.machine().text.characters;
    EXPECT_EQ(RestoreTextRect(c.left, c.top, c.right, c.bottom, buffer.data()), 0);
    EXPECT_EQ(test.machine().text.characters, before);
  }
  TestMachine test;
  std::vector<uint8_t> whole(4 * 80 * 25);
  // Row 25 is accepted here although the function-key line is shown, where SetWindow would refuse
  // it.
  EXPECT_EQ(SaveTextRect(1, 1, 80, 25, whole.data()), 1) << "the whole screen is on the screen";
}

TEST(TextConsole, InsertAndDeleteLineInsideTheWindow) {
  struct Case {
    const char* name;
    bool insert;
    std::vector<std::string> rows;
  } cases[] = {
      {"insert", true, {"1", "", "2", "3"}},
      {"delete", false, {"1", "3", "4", ""}},
  };
  for (const Case& c : cases) {
    TestMachine test;
    platform::Machine& machine = test.machine();
    machine.text.characters.fill('#');
    SetWindow(2, 1, 4, 4);
    ClearWindow();
    ConsolePrintf("1\r\n2\r\n3\r\n4");
    // Differs from the normal attribute, so the blank row shows whether it took E1h or the current
    // 41h.
    SetTextAttr(4);
    MoveCursor(2, 2);
    // Both act at the row of the position. Insert pushes 2 and 3 down and the 4 out of the window;
    // delete drops the 2 and pulls 3 and 4 up.
    c.insert ? InsertLine() : DeleteLine();
    for (int row = 0; row < 4; ++row) EXPECT_EQ(RowText(machine, row, 1, 3), c.rows[row]) << c.name << " row " << row;
    EXPECT_EQ(RowText(machine, 1, 0, 0), "#") << c.name << ": column left of the window";
    EXPECT_EQ(RowText(machine, 1, 4, 4), "#") << c.name << ": column right of the window";
    EXPECT_EQ(RowText(machine, 4, 0, 4), "#####") << c.name << ": row below the window";
    const int blankRow = c.insert ? 1 : 3;
    EXPECT_EQ(AttributeAt(machine, 2, blankRow), 0xE1) << c.name << ": blank row in the normal attribute";
    platform::TextInfo info;
    GetTextInfo(&info);
    EXPECT_EQ(info.curX, 2) << c.name;
    EXPECT_EQ(info.curY, 2) << c.name;
  }
}

// Code bits 1, 2 and 4 give 20h, 80h and 40h; 100h, 200h, 400h and 800h give 02h, 04h, 08h and
// 10h; 01h is set throughout the table. So 271, which is 10Fh, gives E0h + 02h + 01h = E3h. Bit
// 08h and the bits F0h change nothing, so 15 gives the same byte as 7.
TEST(TextConsole, AttributeBytesOfAttributeCodes) {
  struct Case {
    uint16_t code;
    uint8_t byte;
  } cases[] = {{271, 0xE3}, {14, 0xC1}, {15, 0xE1}, {7, 0xE1}, {0x200 | 7, 0xE5}, {0x200 | 14, 0xC5},
               {0, 0x01}, {1, 0x21}, {2, 0x81}, {4, 0x41}, {0x400, 0x09}, {0x800, 0x11}, {0xF0, 0x01}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AttributeByteForCode(c.code), c.byte)
        << "code " << c.code << ": have " << std::hex << int{platform::AttributeByteForCode(c.code)} << ", want "
        << int{c.byte};
    TestMachine test;
    SetTextAttr(c.code);
    ConsolePrintf("A");
    EXPECT_EQ(AttributeAt(test.machine(), 0, 0), c.byte) << "code " << c.code << " through the console";
  }
}

TEST(TextConsole, TextInfoRestoresTheConsoleState) {
  TestMachine test;
  SetWindow(3, 4, 40, 20);
  SetTextAttr(14);
  MoveCursor(5, 6);
  platform::TextInfo saved;
  GetTextInfo(&saved);
  EXPECT_EQ(saved.winLeft, 3);
  EXPECT_EQ(saved.winTop, 4);
  EXPECT_EQ(saved.winRight, 40);
  EXPECT_EQ(saved.winBottom, 20);
  EXPECT_EQ(saved.attribute, 14);
  EXPECT_EQ(saved.normalAttribute, 7);
  EXPECT_EQ(saved.screenWidth, 80);
  EXPECT_EQ(saved.screenHeight, 24);
  EXPECT_EQ(saved.curX, 5);
  EXPECT_EQ(saved.curY, 6);

  SetWindow(10, 10, 30, 12);
  SetTextAttr(0x200 | 14);
  ConsolePrintf("xyz");
  // The window goes back before the position, which is relative to it: row 6 lies outside the
  // three-row window set above, and MoveCursor ignores a position off the window.
  SetWindow(saved.winLeft, saved.winTop, saved.winRight, saved.winBottom);
  SetTextAttr(saved.attribute);
  MoveCursor(saved.curX, saved.curY);
  platform::TextInfo again;
  GetTextInfo(&again);
  EXPECT_EQ(again.winLeft, saved.winLeft);
  EXPECT_EQ(again.winTop, saved.winTop);
  EXPECT_EQ(again.winRight, saved.winRight);
  EXPECT_EQ(again.winBottom, saved.winBottom);
  EXPECT_EQ(again.attribute, saved.attribute);
  EXPECT_EQ(again.curX, saved.curX);
  EXPECT_EQ(again.curY, saved.curY);
}

TEST(TextConsole, WindowAndCursorOutsideTheLimitsAreIgnored) {
  TestMachine test;
  SetWindow(5, 5, 10, 10);
  MoveCursor(2, 3);
  // Row 25 is refused while the key line is shown, and the last two cases have their edges
  // swapped. None has left 5 or bottom 10, so the two fields checked are enough to show a change.
  const int rejected[][4] = {{0, 1, 80, 24}, {1, 1, 81, 24}, {1, 1, 80, 25}, {6, 1, 5, 2}, {1, 3, 80, 2}};
  for (const auto& w : rejected) {
    SetWindow(w[0], w[1], w[2], w[3]);
    platform::TextInfo info;
    GetTextInfo(&info);
    EXPECT_EQ(info.winLeft, 5) << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
    EXPECT_EQ(info.winBottom, 10) << w[0] << "," << w[1] << "," << w[2] << "," << w[3];
  }
  const int outside[][2] = {{0, 1}, {1, 0}, {7, 1}, {1, 7}};
  for (const auto& p : outside) {
    MoveCursor(p[0], p[1]);
    platform::TextInfo info;
    GetTextInfo(&info);
    EXPECT_EQ(info.curX, 2) << p[0] << "," << p[1];
    EXPECT_EQ(info.curY, 3) << p[0] << "," << p[1];
  }
}

TEST(TextConsole, ClearWindowBlanksInTheNormalAttributeAndHomesBothOutputs) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  SetTextAttr(0x204);
  ConsolePrintf("AB\r\nCD");
  ClearWindow();
  EXPECT_EQ(RowText(machine, 0), "");
  EXPECT_EQ(AttributeAt(machine, 0, 0), 0xE1);
  // Without the move home, Z would land after CD, at column 2 of row 1.
  machine.console.WriteStandardOutput("Z", 1);
  EXPECT_EQ(WordAt(machine, 0, 0), 'Z') << "standard output continues at the console's position";
}

// ---- standard output ----

void WriteOut(platform::Machine& machine, const std::string& bytes) {
  machine.console.WriteStandardOutput(bytes.data(), bytes.size());
}

TEST(StandardOutputConsole, FunctionKeyLineDecidesTheConsoleRows) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  platform::TextInfo info;
  SetWindow(1, 1, 80, 25);
  GetTextInfo(&info);
  EXPECT_EQ(info.winBottom, 24) << "row 25 is the function-key line at start";
  EXPECT_EQ(info.screenHeight, 24);

  // Here h hides the key line and l shows it. With it hidden, the SetWindow refused above is
  // accepted; showing it again cuts the window back to 24 rows without a further SetWindow.
  WriteOut(machine, "\x1b[>1h");
  EXPECT_FALSE(machine.text.functionKeyLineShown);
  SetWindow(1, 1, 80, 25);
  GetTextInfo(&info);
  EXPECT_EQ(info.winBottom, 25);
  EXPECT_EQ(info.screenHeight, 25);

  WriteOut(machine, "\x1b[>1l");
  EXPECT_TRUE(machine.text.functionKeyLineShown);
  GetTextInfo(&info);
  EXPECT_EQ(info.screenHeight, 24);
  EXPECT_EQ(info.winBottom, 24) << "the window gives up the row the key labels take";
}

TEST(StandardOutputConsole, ShowingTheFunctionKeyLineKeepsTheLastRowVisible) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  WriteOut(machine, "\x1b[>1h\x1b[25;1Hlast");
  EXPECT_EQ(RowText(machine, 24), "last");
  // The text moves up one row together with the position, from 24 to 23, so later output does not
  // go under the key labels.
  WriteOut(machine, "\x1b[>1l");
  EXPECT_EQ(RowText(machine, 23), "last");
  EXPECT_EQ(RowText(machine, 24), "");
  EXPECT_EQ(machine.text.cursorRow, 23);
}

TEST(StandardOutputConsole, SetCursorTypeWritesTheEscapeToStandardOutput) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  SetCursorType(0);
  EXPECT_FALSE(machine.text.cursorShown);
  // For the cursor too, h hides and l shows. The host's output accumulates, so the second check
  // expects both escapes.
  EXPECT_EQ(test.host.Output(), "\x1b[>5h");
  SetCursorType(1);
  EXPECT_TRUE(machine.text.cursorShown);
  EXPECT_EQ(test.host.Output(), "\x1b[>5h\x1b[>5l");
  EXPECT_EQ(RowText(machine, 0), "") << "the escapes draw nothing";
}

struct EscapeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // screen rows 1..n afterwards
  int column, row;                // 0-based output position afterwards
};

TEST(StandardOutputConsole, EscapeSequencesActOnTheScreen) {
  // ESC = takes row, then column, each as a character offset by 1Fh: ! is 21h, row 2, and # is
  // 23h, column 4, so X lands in cell (3, 1), counted from 0. An erase includes the cell at the
  // position: ESC [1K at column 3 blanks A to C and leaves D.
  const EscapeCase cases[] = {
      {"clear screen", "AB\r\nCD\x1b[2JX", {"X", ""}, 1, 0},
      {"clear screen ESC *", "AB\r\nCD\x1b*X", {"X", ""}, 1, 0},
      {"position H", "\x1b[2;4HX", {"", "   X"}, 4, 1},
      {"position f", "\x1b[2;4fX", {"", "   X"}, 4, 1},
      {"position default home", "AB\x1b[HX", {"XB"}, 1, 0},
      {"position ESC =", "\x1b=!#X", {"", "   X"}, 4, 1},
      {"position clamped", "\x1b[99;99H", {""}, 79, 23},
      {"left", "ABCD\x1b[2DX", {"ABXD"}, 3, 0},
      {"right", "A\x1b[3CX", {"A   X"}, 5, 0},
      {"down then up", "A\x1b[2B\x1b[AX", {"A", " X"}, 2, 1},
      {"up stops at the top", "A\x1b[5AX", {"AX"}, 2, 0},
      {"save and restore", "A\x1b[sBC\x1b[uX", {"AXC"}, 2, 0},
      {"erase to end of line", "ABCD\x1b[1;3H\x1b[K", {"AB"}, 2, 0},
      {"erase line start", "ABCD\x1b[1;3H\x1b[1K", {"   D"}, 2, 0},
      {"erase to end of screen", "AB\r\nCD\x1b[1;2H\x1b[J", {"A", ""}, 1, 0},
      {"unknown sequence swallowed", "\x1b[?25hA\x1b[>3hB\x1b[1;2;3zC", {"ABC"}, 3, 0},
      {"lone ESC dropped, byte passes", "\x1bQX\x1b\x1b[CY", {"QX Y"}, 4, 0},
      {"broken by a control byte", "\x1b[3\nA", {"", "A"}, 1, 1},
      {"CR LF", "AB\r\nC", {"AB", "C"}, 1, 1},
  };
  for (const EscapeCase& c : cases) {
    TestMachine test;
    platform::Machine& machine = test.machine();
    // An ESC that starts no sequence is dropped alone, and the byte after it counts afresh: Q
    // prints, and the second of two ESCs starts the [C that leaves the gap before Y. A control
    // byte inside a sequence ends it and still acts.
    WriteOut(machine, c.bytes);
    for (size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(RowText(machine, static_cast<int>(row)), c.rows[row]) << c.name << " row " << row;
    }
    EXPECT_EQ(machine.text.cursorColumn, c.column) << c.name;
    EXPECT_EQ(machine.text.cursorRow, c.row) << c.name;
  }
}

TEST(StandardOutputConsole, RenditionSetsTheAttributeOfLaterOutput) {
  // A colour code replaces the bits E0h and leaves the others, so 37 after 5;31 gives white that
  // still blinks, E3h. Parameters apply from left to right: 7;0 ends in the normal E1h.
  struct Case {
    const char* sequence;
    uint8_t attribute;
  } cases[] = {
      {"\x1b[31m", 0x41}, {"\x1b[32m", 0x81}, {"\x1b[34m", 0x21}, {"\x1b[33m", 0xC1}, {"\x1b[30m", 0x01},
      {"\x1b[7m", 0xE5},  {"\x1b[5m", 0xE3},  {"\x1b[4m", 0xE9},  {"\x1b[8m", 0xE0},  {"\x1b[1m", 0xE1},
      {"\x1b[36;7m", 0xA5}, {"\x1b[7;0m", 0xE1}, {"\x1b[31m\x1b[m", 0xE1}, {"\x1b[5;31m\x1b[37m", 0xE3},
  };
  for (const Case& c : cases) {
    TestMachine test;
    WriteOut(test.machine(), std::string(c.sequence) + "A");
    const uint8_t have = AttributeAt(test.machine(), 0, 0);
    EXPECT_EQ(have, c.attribute) << c.sequence + 1 << ": have " << std::hex << int{have} << ", want "
                                 << int{c.attribute};
  }
}

TEST(StandardOutputConsole, SequenceSplitAcrossWritesStillActs) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  // One byte a call: the place reached in a sequence and a pending lead byte must both last from
  // one call to the next.
  for (const char byte : std::string("\x1b[31mA\x88\x9F")) WriteOut(machine, std::string(1, byte));
  EXPECT_EQ(WordAt(machine, 0, 0), 'A');
  EXPECT_EQ(AttributeAt(machine, 0, 0), 0x41);
  EXPECT_EQ(WordAt(machine, 1, 0), 0x2110);
  EXPECT_EQ(WordAt(machine, 2, 0), 0x2110);
}

TEST(StandardOutputConsole, OverlongSequenceIsDropped) {
  TestMachine test;
  // The digits and the final m are swallowed along with the start of the sequence, so none of them
  // prints.
  WriteOut(test.machine(), "\x1b[" + std::string(200, '1') + "mA");
  EXPECT_EQ(RowText(test.machine(), 0), "A");
}

TEST(StandardOutputConsole, WrapsByOneRowWhateverWrapAdvance) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  // Advance 0 would make the console put b over the first a; standard output moves down a row
  // regardless.
  SetWrapAdvance(0);
  WriteOut(machine, std::string(80, 'a') + "b");
  EXPECT_EQ(RowText(machine, 0), std::string(80, 'a'));
  EXPECT_EQ(RowText(machine, 1), "b");
}

TEST(StandardOutputConsole, ScrollsTheConsoleRowsAndNotTheKeyLine) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  machine.text.characters[platform::TextScreen::Index(0, 24)] = 'K';
  std::string lines;
  // From row 0, 23 line feeds reach the last console row; the other two scroll.
  for (int i = 0; i < 25; ++i) lines += std::string(1, static_cast<char>('A' + i)) + "\r\n";
  WriteOut(machine, lines);
  // 25 lines and the final CR LF: rows A-B scrolled off, row 24 blank for the next output.
  EXPECT_EQ(RowText(machine, 0), "C");
  EXPECT_EQ(RowText(machine, 22), "Y");
  EXPECT_EQ(RowText(machine, 23), "");
  EXPECT_EQ(RowText(machine, 24), "K");
  EXPECT_EQ(machine.text.cursorRow, 23);
}

TEST(StandardOutputConsole, SharesTheOutputPositionWithTheConsole) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  WriteOut(machine, "path\r\n");
  ConsolePrintf("text");
  EXPECT_EQ(RowText(machine, 1), "text");
  WriteOut(machine, "!");
  EXPECT_EQ(RowText(machine, 1), "text!");
}

TEST(StandardOutputConsole, ActedSequencesAreTraced) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  // The [?7h is swallowed without an event, so four sequences and a letter give three events. The
  // traced text leaves out the ESC.
  WriteOut(machine, "\x1b[>1h\x1b[?7hA\x1b[1;31m\x1b*");
  const std::vector<std::string> events = trace.Events("console");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], R"({"t":0,"ev":"console","seq":"[>1h"})");
  EXPECT_EQ(events[1], R"({"t":0,"ev":"console","seq":"[1;31m"})");
  EXPECT_EQ(events[2], R"({"t":0,"ev":"console","seq":"*"})");
}

TEST(ConsoleBell, BelRingsTheHostAndIsTracedInBothOutputs) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  // One bell goes through the console's own output and two through standard output; both paths
  // must reach the host and the trace.
  machine.console.Write("a\ab", 3);
  WriteOut(machine, "\a\a");
  EXPECT_EQ(test.host.Beeps(), 3);
  const std::vector<std::string> beeps = trace.Events("beep");
  ASSERT_EQ(beeps.size(), 3u);
  EXPECT_EQ(beeps[0], R"({"t":0,"ev":"beep"})");
  // BEL shows nothing.
  EXPECT_EQ(RowText(machine, 0), "ab");
}
}  // namespace
