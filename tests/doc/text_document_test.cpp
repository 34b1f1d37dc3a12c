#include "text_document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "doc_fixture.h"
#include "pc98_services.h"
#include "test_keys.h"

namespace {

using doc_test::ScratchDir;
using doc_test::ViewerScreen;

std::string Joined(const TextDocument& document, int16_t from) {
  std::string text;
  for (int16_t i = from; i < document.Count(); ++i) text += "[" + std::string(document.LineAt(i)) + "]";
  return text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

using TextDocumentTest = ViewerScreen;

// A piece ends after a newline or after 80 bytes, whichever comes first. With 80 characters and a
// newline, the piece is full before the newline is reached, so the newline becomes a line of its
// own.
TEST_F(TextDocumentTest, ReadsTheFileAsDosTextInPiecesOfEightyBytes) {
  const std::string x80(80, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;  // lines 1 on
  };
  // Literals are split after \x1a because a hex escape would otherwise take the following e and f
  // as digits. The case with a zero byte passes its length, 9, since a string built from the bare
  // literal would end at that byte. In the double-byte case 79 letters and the lead byte 82h make
  // 80 bytes, so the trail byte opens the next line.
  const Case cases[] = {
      {"carriage returns dropped", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
      {"carriage return inside a line", "a\rb\n", {"ab\n"}},
      {"1Ah ends the text", "ab\ncd\x1a" "ef\n", {"ab\n", "cd"}},
      {"last line without newline", "a\n\nb", {"a\n", "\n", "b"}},
      {"80 characters and newline", x80 + "\n", {x80, "\n"}},
      {"81 characters and newline", x80 + "y\n", {x80, "y\n"}},
      {"170 characters, no newline", x80 + x80 + "0123456789", {x80, x80, "0123456789"}},
      {"80 bytes counted after CRs go", std::string(40, 'x') + "\r" + std::string(40, 'x') + "\r\n",
       {x80, "\n"}},
      {"double-byte character cut in two", std::string(79, 'x') + "\x82\xa0\n",
       {std::string(79, 'x') + "\x82", "\xa0\n"}},
      {"piece copied up to a zero byte", std::string("ab\0cd\nef\n", 9), {"ab", "ef\n"}},
      {"empty file", "", {}},
      {"1Ah first", "\x1a" "after\n", {}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("CASE.DOC", c.bytes);
    TextDocument document(path.c_str());
    EXPECT_EQ(document.pageHeight, 24) << c.what;
    EXPECT_EQ(document.LineAt(0), path) << c.what;
    EXPECT_EQ(Joined(document, 1), Joined(c.want)) << c.what;
  }
}

TEST_F(TextDocumentTest, MissingFileGivesTheNoticeLine) {
  ScratchDir dir;
  const std::string path = dir.DosPath("NONE.DOC");
  TextDocument document(path.c_str());
  ASSERT_EQ(document.Count(), 2);
  EXPECT_EQ(document.LineAt(0), path);
  EXPECT_STREQ(document.LineAt(1), Sjis("○ テキストファイルが見つかりません．○"));
  EXPECT_EQ(pc.host.Output(), "");
}

// count is a signed 16-bit number: a longer file keeps its first 32766
// lines of text, and the rest is not read.
TEST_F(TextDocumentTest, LongFileStopsAtTheLineLimit) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 1; i <= 40000; ++i) bytes += "line " + std::to_string(i) + "\n";
  const std::string path = dir.Write("LONG.DOC", bytes);
  TextDocument document(path.c_str());
  ASSERT_EQ(document.Count(), INT16_MAX);
  EXPECT_STREQ(document.LineAt(1), "line 1\n");
  EXPECT_STREQ(document.LineAt(INT16_MAX - 1), "line 32766\n");
  EXPECT_EQ(pc.host.Output(), "");
}

// A document of lines "line 001" to "line NNN" for the viewer tests.
std::string NumberedLines(int lines) {
  std::string bytes;
  char line[32];
  for (int i = 1; i <= lines; ++i) {
    std::snprintf(line, sizeof line, "line %03d\r\n", i);
    bytes += line;
  }
  return bytes;
}

// Gives the text without its newline, the form in which RowText returns a row.
std::string NumberedLine(int line) {
  char text[32];
  std::snprintf(text, sizeof text, "line %03d", line);
  return text;
}

using namespace test_keys;

class ViewDocumentTest : public ViewerScreen {
 protected:
  // Views a document of numbered lines with the keys, then the ESC the test
  // host gives once they run out.
  void View(int lines, const std::vector<Key>& keys) {
    const std::string path = dir.Write("VIEW.DOC", NumberedLines(lines));
    TextDocument document(path.c_str());
    // The keys must be queued before ViewDocument runs, because it does not return to the test
    // between keys. The document is gone when View returns, but the screen keeps what was drawn
    // for the checks.
    for (const Key& key : keys) pc.host.QueueKey(key.character, key.code);
    ViewDocument(document);
  }

  // Rows 1 to 24 show the lines from top on, blank below the last line.
  void ExpectPage(int lines, int top, const std::string& what) {
    for (int row = 1; row <= 24; ++row) {
      const int line = top + row - 1;
      EXPECT_EQ(RowText(row), line <= lines ? NumberedLine(line) : "") << what << ", row " << row;
    }
  }

  ScratchDir dir;
};

TEST_F(ViewDocumentTest, KeysMoveThePage) {
  struct Case {
    const char* what;
    int lines;
    std::vector<Key> keys;
    int wantTop;
    int wantRow25;  // the line on row 25, or 0 for a blank row
  };
  const Case cases[] = {
      {"first page", 100, {}, 1, 0},
      {"page forward", 100, {kRollUp}, 24, 0},
      {"page forward twice", 100, {kRollUp, kRollUp}, 47, 0},
      {"page forward near the end shows the last full page", 100, {kRollUp, kRollUp, kRollUp, kRollUp}, 77, 0},
      {"page forward at the end redraws it", 100, {kRollUp, kRollUp, kRollUp, kRollUp, kRollUp}, 77, 0},
      {"page back", 100, {kRollUp, kRollUp, kRollDown}, 24, 0},
      {"page back from the last page", 100, {kRollUp, kRollUp, kRollUp, kRollUp, kRollDown}, 54, 0},
      {"page back at the start", 100, {kRollDown}, 1, 0},
      {"line forward", 100, {kDown}, 2, 0},
      {"line forward by keypad", 100, {kPad2, kPad2}, 3, 0},
      {"line forward stops at the last full page", 100, {kRollUp, kRollUp, kRollUp, kRollUp, kDown}, 77, 0},
      {"line back at the start", 100, {kUp, kPad8}, 1, 0},
      {"line back leaves the pushed line on row 25", 100, {kDown, kDown, kUp}, 2, 26},
      {"line back by keypad", 100, {kDown, kPad8}, 1, 25},
      {"line back at the last page", 100, {kRollUp, kRollUp, kRollUp, kRollUp, kUp}, 76, 100},
      {"line forward blanks row 25 again", 100, {kDown, kDown, kUp, kDown}, 3, 0},
      {"page display blanks row 25 again", 100, {kDown, kUp, kRollDown}, 1, 0},
      {"short document: page forward stays", 10, {kRollUp}, 1, 0},
      {"short document: line moves do nothing", 10, {kDown, kUp, kPad2}, 1, 0},
      {"short document: page back stays", 10, {kRollDown}, 1, 0},
      {"exactly one page", 24, {kRollUp, kDown}, 1, 0},
      {"one line more than a page", 25, {kDown, kDown}, 2, 0},
  };
  for (const Case& c : cases) {
    // Starts each case on a blank screen, so that a line found on row 25 comes from this case's
    // keys.
    ClearWindow();
    View(c.lines, c.keys);
    ExpectPage(c.lines, c.wantTop, c.what);
    EXPECT_EQ(RowText(25), c.wantRow25 == 0 ? "" : NumberedLine(c.wantRow25)) << c.what << ", row 25";
    EXPECT_EQ(pc.host.Output(), "") << c.what;
  }
}

// Each of these keys ends the viewer; the page key queued behind it is
// left unread.
TEST_F(ViewDocumentTest, KeysThatLeave) {
  const Key leaving[] = {kReturn, kEsc, kSpace, kHome};
  for (const Key& key : leaving) {
    ClearWindow();
    View(100, {key, kRollUp});
    // Reading the page key here proves that the viewer left it queued, and also empties the queue
    // for the next round, where it would otherwise be read ahead of the leaving key.
    EXPECT_EQ(GetKey().code, kRollUp.code) << "character " << int(key.character) << ", code " << int(key.code);
    ExpectPage(100, 1, "after leaving");
  }
}

TEST_F(ViewDocumentTest, OtherKeysDoNothing) {
  const int before = pc.host.KeysWaitedFor();
  // ROLL UP comes last to show that the viewer still reacts after the three ignored keys. kMain8
  // must do nothing here, although kPad8 moves a line back in KeysMoveThePage.
  View(100, {kIns, kMain8, {'x', 0x29}, kRollUp});
  EXPECT_EQ(pc.host.KeysWaitedFor() - before, 5);  // the four and the closing ESC
  ExpectPage(100, 24, "after ROLL UP");
}

// Pieces of 80 bytes fill their row; the row never wraps into the next
// and a page never scrolls.
TEST_F(ViewDocumentTest, FullWidthPiecesKeepTheirRows) {
  std::string bytes;
  // Each 80-letter line fills one piece and its newline makes another, so 26 letters give 52 lines
  // of text.
  for (char letter = 'a'; letter <= 'z'; ++letter) bytes += std::string(80, letter) + "\n";
  const std::string path = dir.Write("WIDE.DOC", bytes);
  TextDocument document(path.c_str());
  pc.host.QueueKey(kDown.character, kDown.code);
  ViewDocument(document);
  // Lines alternate: 80 letters, then the newline alone; one line forward
  // starts the page at the first newline line.
  for (int row = 1; row <= 24; ++row) {
    const int line = row + 1;
    const std::string want = line % 2 == 1 ? std::string(80, static_cast<char>('a' + line / 2)) : "";
    EXPECT_EQ(RowText(row), want) << "row " << row;
  }
}

TEST_F(ViewDocumentTest, MissingDocumentShowsTheNoticeOnly) {
  const std::string path = dir.DosPath("NONE.DOC");
  TextDocument document(path.c_str());
  for (const Key& key : {kRollUp, kDown, kRollDown, kUp}) pc.host.QueueKey(key.character, key.code);
  ViewDocument(document);
  EXPECT_EQ(Row(1), RowOf(Sjis("○ テキストファイルが見つかりません．○")));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowText(row), "") << "row " << row;
}

// A document that exists but holds no text shows an empty page and waits
// for a key, like any short document, instead of ending the program.
TEST_F(ViewDocumentTest, DocumentWithoutTextShowsAnEmptyPage) {
  // Two ways to hold no text: a file of zero bytes, and one whose first byte is the end mark.
  const std::string contents[] = {"", "\x1a" "hidden\n"};
  for (const std::string& bytes : contents) {
    // Leaves text on row 5, so the blank rows expected below show that the viewer clears the page
    // even with nothing to print.
    MoveCursor(1, 5);
    ConsolePrintf("earlier text");
    const std::string path = dir.Write("EMPTY.DOC", bytes);
    TextDocument document(path.c_str());
    ASSERT_EQ(document.Count(), 1);
    for (const Key& key : {kRollUp, kDown, kRollDown, kUp}) pc.host.QueueKey(key.character, key.code);
    const int before = pc.host.KeysWaitedFor();
    // StatusOf gives -1 when the call returns normally and the exit status when it ends the
    // program.
    EXPECT_EQ(testing_host::StatusOf([&] { ViewDocument(document); }), -1);
    EXPECT_EQ(pc.host.KeysWaitedFor() - before, 5);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), "") << "row " << row;
    EXPECT_EQ(pc.host.Output(), "");
  }
}

}  // namespace
