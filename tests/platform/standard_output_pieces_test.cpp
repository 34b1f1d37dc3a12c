// DOS standard output gives the same screen, position, transcript, bells and
// trace however a stream is cut into writes: whole, a byte at a time (as the
// loader prints a comment) or in pieces that end anywhere, inside a row,
// at its end, inside an escape sequence or a double-byte character.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine.h"
#include "platform_probe.h"
#include "test_host.h"

namespace {

using probe::RowText;
using testing_host::TestMachine;

struct PieceCase {
  const char* name;
  std::string stream;
  int startColumn = 0, startRow = 0;  // the output position before the stream, screen cells
};

// All that a stream can change, as one machine shows it after the stream.
struct Outcome {
  std::vector<uint16_t> characters;
  std::vector<uint8_t> attributes;
  int column, row;
  bool cursorShown, keyLineShown;
  std::string transcript;
  int beeps;
  std::vector<std::string> trace;

  bool operator==(const Outcome&) const = default;
};

// The stream written through DOS in pieces of `piece` bytes (0: whole).
Outcome Deliver(const PieceCase& c, size_t piece) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  machine.text.cursorColumn = c.startColumn;
  machine.text.cursorRow = c.startRow;
  const size_t step = piece == 0 ? std::max<size_t>(c.stream.size(), 1) : piece;
  for (size_t at = 0; at < c.stream.size(); at += step) {
    const size_t length = std::min(step, c.stream.size() - at);
    machine.dos.WriteStandardOutput(c.stream.data() + at, length);
  }
  const platform::TextScreen& screen = machine.text;
  return {{screen.characters.begin(), screen.characters.end()},
          {screen.attributes.begin(), screen.attributes.end()},
          screen.cursorColumn,
          screen.cursorRow,
          screen.cursorShown,
          screen.functionKeyLineShown,
          test.host.Output(),
          test.host.Beeps(),
          trace.Lines()};
}

std::string Letters(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

// ESC = row column: the position, each 1-based plus 1Fh.
std::string At(int column, int row) {
  return std::string("\x1b=") + static_cast<char>(0x1F + row) + static_cast<char>(0x1F + column);
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

std::vector<PieceCase> Cases() {
  return {
      {"a short run", "Hello"},
      {"one full row", std::string(80, 'a')},
      {"wraps twice", Letters(200)},
      {"scrolls the console rows", Letters(80 * 30 + 17)},
      {"a run from the last cell", Letters(5), 79, 23},
      {"CR LF lines", Repeated("line\r\n", 40)},
      {"LF alone", Repeated("ab\ncd\n", 30)},
      {"CR alone overwrites", "abcdef\rXY\r\rZ"},
      {"tab, backspace and bell in runs", "a\tb\x08\x08" "c\ad\t\t\t\t\t\t\t\t\t\te" + Letters(90)},
      {"bytes with no control meaning", std::string("\x00\x01\x1c\x1d\x1e\x1f\x7f\x80\xa0\xdf\xfd\xfe\xff", 13)},
      {"escape sequences inside runs", "abc\x1b[31mdef\x1b[2;5Hxyz\x1b[1;32;4mq\x1b[m r\x1b*s\x1b[s" + Letters(100) +
                                           "\x1b[u!\x1b[3A\x1b[2B\x1b[10C\x1b[4D?\x1b[K\x1b[1K\x1b[2J."},
      {"escapes that do nothing", "a\x1b[?7hb\x1b[3xc\x1bZd\x1b\x1b[31me\x1b[12\x01" "f\x1b[" + std::string(40, '9') + "mg"},
      {"cursor and key line escapes", Letters(70) + "\x1b[>5l\x1b[>1h" + Letters(81 * 26) + "\x1b[>1l\x1b[>5h" + Letters(30)},
      {"ESC = positions", At(1, 1) + "top" + At(80, 24) + "AB" + At(40, 12) + "mid" + Letters(45)},
      {"double-byte characters", Repeated("\x88\x9f\x82\xa0", 50)},
      {"a double-byte character at the row end", At(79, 3) + "\x88\x9f" + At(80, 24) + "\x88\x9f" + "x"},
      {"a lead byte without its second byte", "\x88\r\x88\x1b[31m\x88" "a\x81\x81\x40" + Letters(10) + "\x9f"},
      {"double-byte text that scrolls", Letters(1) + Repeated("\x93\xfa\x96\x7b", 20 * 24)},
      {"a lead byte last", "abc\x88"},
      {"from outside the console rows", Letters(100), 90, 30},
      {"from the key line's row", Letters(3), 5, 24},
      {"the empty stream", ""},
  };
}

TEST(StandardOutputPieces, EveryCutGivesTheSameResultAsTheWholeWrite) {
  const size_t pieces[] = {1, 2, 3, 7, 79, 80, 81};
  for (const PieceCase& c : Cases()) {
    const Outcome whole = Deliver(c, 0);
    for (const size_t piece : pieces) {
      EXPECT_TRUE(Deliver(c, piece) == whole) << c.name << ", pieces of " << piece;
    }
  }
}

// Pieces that cut the stream at every place, two at a time.
TEST(StandardOutputPieces, TwoPiecesCutAnywhereGiveTheSameResult) {
  const PieceCase c{"mixed", "ab\x1b[7mcd\x88\x9f" + Letters(75) + "\x88\x9f\r\n\x1b=%#x\t\x1b[0my\x88"};
  const Outcome whole = Deliver(c, 0);
  for (size_t cut = 1; cut < c.stream.size(); ++cut) {
    TestMachine test;
    platform::Machine& machine = test.machine();
    machine.dos.WriteStandardOutput(c.stream.data(), cut);
    machine.dos.WriteStandardOutput(c.stream.data() + cut, c.stream.size() - cut);
    EXPECT_TRUE(std::equal(whole.characters.begin(), whole.characters.end(), machine.text.characters.begin()))
        << "cut at " << cut;
    EXPECT_TRUE(std::equal(whole.attributes.begin(), whole.attributes.end(), machine.text.attributes.begin()))
        << "cut at " << cut;
    EXPECT_EQ(machine.text.cursorColumn, whole.column) << "cut at " << cut;
    EXPECT_EQ(machine.text.cursorRow, whole.row) << "cut at " << cut;
  }
}

TEST(StandardOutputPieces, AByteAtATimeFillsRowsAndScrolls) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  const std::string text = Letters(80 * 24 + 3);
  for (const char byte : text) machine.dos.WriteStandardOutput(&byte, 1);
  // The first row scrolled off; the console's last row holds the three
  // bytes after the 24th full row, in the normal attribute.
  EXPECT_EQ(RowText(machine, 0), text.substr(80, 80));
  EXPECT_EQ(RowText(machine, 22), text.substr(80 * 23, 80));
  EXPECT_EQ(RowText(machine, 23), text.substr(80 * 24));
  EXPECT_EQ(probe::AttributeAt(machine, 2, 23), 0xE1);
  EXPECT_EQ(machine.text.cursorColumn, 3);
  EXPECT_EQ(machine.text.cursorRow, 23);
  EXPECT_EQ(test.host.Output(), text);
}

// Output starts at the console cell nearest to a position off its rows.
TEST(StandardOutputPieces, OutputFromOffTheConsoleRowsStartsAtTheNearestCell) {
  struct Start {
    int column, row;
    int xColumn, xRow, yColumn, yRow;  // where "xy" lands
  };
  const Start starts[] = {
      {90, 30, 79, 22, 0, 23},  // the last cell: x wraps there, and the rows scroll
      {-3, -2, 0, 0, 1, 0},
      {5, 24, 5, 23, 6, 23},  // the key line's row
  };
  for (const Start& start : starts) {
    for (const size_t piece : {size_t{1}, size_t{2}}) {
      TestMachine test;
      platform::Machine& machine = test.machine();
      machine.text.cursorColumn = start.column;
      machine.text.cursorRow = start.row;
      for (size_t at = 0; at < 2; at += piece) machine.dos.WriteStandardOutput(&"xy"[at], piece);
      EXPECT_EQ(probe::WordAt(machine, start.xColumn, start.xRow), 'x') << start.column << "," << start.row;
      EXPECT_EQ(probe::WordAt(machine, start.yColumn, start.yRow), 'y') << start.column << "," << start.row;
      EXPECT_EQ(machine.text.cursorColumn, start.yColumn + 1) << start.column << "," << start.row;
      EXPECT_EQ(machine.text.cursorRow, start.yRow) << start.column << "," << start.row;
    }
  }
}

// A window as wide as the screen scrolls its rows and none outside it.
TEST(StandardOutputPieces, FullWidthWindowScrollsOnlyItsRows) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  machine.text.characters[platform::TextScreen::Index(0, 1)] = 'T';
  machine.text.characters[platform::TextScreen::Index(0, 5)] = 'B';
  SetWindow(1, 3, 80, 5);
  SetTextAttr(4);
  ConsolePrintf("one\r\ntwo\r\nthree\r\nfour");
  EXPECT_EQ(RowText(machine, 1), "T");
  EXPECT_EQ(RowText(machine, 2), "two");
  EXPECT_EQ(RowText(machine, 3), "three");
  EXPECT_EQ(RowText(machine, 4), "four");
  EXPECT_EQ(RowText(machine, 5), "B");
  // The row scrolled in is blank in the normal attribute.
  EXPECT_EQ(probe::AttributeAt(machine, 10, 4), 0xE1);
  EXPECT_EQ(probe::AttributeAt(machine, 0, 4), 0x41);
}

}  // namespace
