#include "string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_fixture.h"

namespace {

using doc_test::ViewerScreen;
using testing_host::StatusOf;

std::vector<std::string> LinesOf(const StringList& list) {
  std::vector<std::string> lines;
  for (int16_t i = 0; i < list.Count(); ++i) lines.emplace_back(list.LineAt(i));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

// A message as it reaches standard output: Shift-JIS, LF as CR LF.
std::string Message(const char* utf8Start, const std::string& tail = "") {
  return std::string(Sjis(utf8Start)) + tail + "\r\n";
}

using StringListTest = ViewerScreen;

TEST_F(StringListTest, ConstructorCopiesLineZero) {
  char text[] = "path";
  StringList list(text);
  text[0] = 'X';
  EXPECT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.LineAt(0), "path");
  EXPECT_EQ(list.NodeAt(0)->next, nullptr);
}

TEST_F(StringListTest, InsertPlacesTheLineOrEndsTheProgram) {
  struct Case {
    int16_t position;
    std::vector<std::string> want;  // the lines after the insert; empty when it ends the program
    std::string message;
  };
  const Case cases[] = {
      {1, {"L0", "X", "L1", "L2"}, ""},
      {2, {"L0", "L1", "X", "L2"}, ""},
      {3, {"L0", "L1", "L2", "X"}, ""},  // at count: the same as Append
      {0, {}, Message("リスト文字列挿入エラー pos = ", "0")},
      {-1, {}, Message("リスト文字列挿入エラー pos = ", "-1")},
      {4, {}, Message("リスト文字列挿入エラー pos = ", "4")},  // count + 1
  };
  for (const Case& c : cases) {
    pc.host.ClearOutput();
    StringList list("L0");
    list.Append("L1");
    list.Append("L2");
    const int status = StatusOf([&] { list.Insert("X", c.position); });
    if (c.want.empty()) {
      EXPECT_EQ(status, 1) << "position " << c.position;
      EXPECT_EQ(pc.host.Output(), c.message) << "position " << c.position;
      EXPECT_EQ(list.Count(), 3) << "position " << c.position;
    } else {
      EXPECT_EQ(status, -1) << "position " << c.position;
      EXPECT_EQ(Joined(LinesOf(list)), Joined(c.want)) << "position " << c.position;
      EXPECT_EQ(pc.host.Output(), "");
    }
  }
}

// Append goes after the last line whichever operation made it last.
TEST_F(StringListTest, AppendFollowsTheLastLineAfterInserts) {
  StringList list("L0");
  list.Insert("B", 1);  // at count: becomes the last line
  list.Insert("A", 1);  // in the middle: B stays last
  list.Append("C");
  list.Insert("D", 4);
  list.Append("E");
  EXPECT_EQ(Joined(LinesOf(list)), Joined({"L0", "A", "B", "C", "D", "E"}));
  EXPECT_EQ(list.NodeAt(5)->next, nullptr);
}

TEST_F(StringListTest, AllocationFailuresEndTheProgramWithTheirMessages) {
  const std::string tooLong(70000, 'x');  // no DOS heap block holds its copy
  const std::string line = "L0";
  // Room on a fresh heap for the first line's node and copy, and no more.
  const size_t firstLineOnly = sizeof(StringNode) + line.size() + 1;
  struct Case {
    const char* what;
    size_t heapLimit;
    bool construct;  // the step is the constructor, else an Append to a one-line list
    const std::string* text;
    std::string message;
  };
  const Case cases[] = {
      {"constructor node", 0, true, &line, Message("テキスト用メモリリストを作れませんでした.")},
      {"constructor copy", SIZE_MAX, true, &tooLong, Message("テキスト１行目の確保に失敗しました.")},
      {"insert node", firstLineOnly, false, &line, Message("文字列リストの確保に失敗しました.")},
      {"insert copy", SIZE_MAX, false, &tooLong, Message("文字列領域の確保に失敗しました.")},
  };
  for (const Case& c : cases) {
    testing_host::TestMachine fresh;
    fresh.machine().dos.SetHeapLimit(c.heapLimit);
    if (c.construct) {
      EXPECT_EQ(StatusOf([&] { StringList list(c.text->c_str()); }), 1) << c.what;
    } else {
      StringList list(line.c_str());
      EXPECT_EQ(StatusOf([&] { list.Append(c.text->c_str()); }), 1) << c.what;
      EXPECT_EQ(list.Count(), 1) << c.what;
    }
    EXPECT_EQ(fresh.host.Output(), c.message) << c.what;
  }
}

// count is a signed 16-bit number: the list stops growing at 32767 lines
// instead of wrapping to a negative count.
TEST_F(StringListTest, FullListRefusesAnotherLine) {
  StringList list("L0");
  for (int i = 1; i < INT16_MAX; ++i) list.Append("x");
  ASSERT_EQ(list.Count(), INT16_MAX);
  EXPECT_EQ(StatusOf([&] { list.Append("one too many"); }), 1);
  EXPECT_EQ(pc.host.Output(), Message("文字列リストの確保に失敗しました."));
  EXPECT_EQ(list.Count(), INT16_MAX);
}

TEST_F(StringListTest, ShowPagePrintsLinesFromTheCursorRow) {
  struct Case {
    int16_t position;
    int16_t rows;
    int startRow;
    std::vector<std::string> want;  // rows 1 to 8 afterwards
  };
  // Row 8 holds a mark beforehand: rows that ShowPage does not reach keep it.
  const Case cases[] = {
      {0, 2, 1, {"L0", "L1", "", "", "", "", "", "mark"}},
      {1, 3, 4, {"", "", "", "L1", "L2", "L3", "", "mark"}},
      {2, 24, 1, {"L2", "L3", "100%d", "", "", "", "", "mark"}},  // stops at the last line
      {4, 1, 8, {"", "", "", "", "", "", "", "100%d"}},  // '%' printed as it stands
      {0, 0, 1, {"", "", "", "", "", "", "", "mark"}},
  };
  for (const Case& c : cases) {
    ClearWindow();
    MoveCursor(1, 8);
    ConsolePrintf("mark");
    StringList list("L0\n");
    for (const char* line : {"L1\n", "L2\n", "L3\n", "100%d"}) list.Append(line);
    MoveCursor(1, c.startRow);
    list.ShowPage(c.position, c.rows);
    for (int row = 1; row <= 8; ++row) {
      EXPECT_EQ(RowText(row), c.want[row - 1]) << "position " << c.position << ", rows " << c.rows << ", row " << row;
    }
  }
}

TEST_F(StringListTest, ShowPageBeyondTheLinesEndsTheProgram) {
  struct Case {
    int lines;
    int16_t position;
    std::string message;
  };
  const Case cases[] = {
      {1, 1, Message("リスト文字列表示エラー pos = ", "1")},
      {3, 3, Message("リスト文字列表示エラー pos = ", "3")},
      {3, -1, Message("リスト文字列表示エラー pos = ", "-1")},
  };
  for (const Case& c : cases) {
    pc.host.ClearOutput();
    StringList list("L0");
    for (int i = 1; i < c.lines; ++i) list.Append("line");
    EXPECT_EQ(StatusOf([&] { list.ShowPage(c.position, 24); }), 1) << "position " << c.position;
    EXPECT_EQ(pc.host.Output(), c.message) << "position " << c.position;
  }
}

// A backspace and a blank follow on standard output when the line the walk
// stopped at ends with the DOS end-of-file mark.
TEST_F(StringListTest, EndOfFileMarkIsRubbedOutOnStandardOutput) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;  // after line 0
    int16_t position;
    int16_t rows;
    std::string want;
  };
  const Case cases[] = {
      {"last line, printed last", {"a\n", "b\x1a"}, 1, 5, "\b "},
      {"first line after the rows", {"a\n", "b\x1a", "c\n"}, 1, 1, "\b "},
      {"printed in the middle", {"a\x1a", "b\n", "c\n"}, 1, 3, ""},
      {"zero rows at the mark", {"a\x1a", "b\n"}, 1, 0, "\b "},
      {"empty line at the stop", {"a\n", ""}, 1, 5, ""},
      {"mark not at the end", {"a\x1a\n"}, 1, 5, ""},
  };
  for (const Case& c : cases) {
    pc.host.ClearOutput();
    ClearWindow();
    StringList list("L0");
    for (const std::string& line : c.lines) list.Append(line.c_str());
    list.ShowPage(c.position, c.rows);
    EXPECT_EQ(pc.host.Output(), c.want) << c.what;
  }
}

}  // namespace
