#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "file_list.h"
#include "machine.h"
#include "test_host.h"
#include "test_keys.h"
#include "text_console.h"

namespace {

// The grid as the viewer lays it out: from row 3, 22 names a column, five
// columns of 16 cells; 110 names a page.
constexpr int kTopRow = 3;
constexpr int kRows = 22;
constexpr int kColumns = 5;
constexpr int kWidth = 16;
constexpr int kPerPage = kRows * kColumns;

constexpr uint16_t kYellow = 14;
constexpr uint16_t kReverse = 0x200;

std::string NameOf(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "N%03d.MAG", index);
  return name;
}

// A host directory (with an 8.3 name, so "C:" before its path is its DOS
// path) holding empty files N000.MAG, N001.MAG, ... made in that order, so
// that the directory search delivers them in it.
class NameDir {
 public:
  explicit NameDir(int names) {
    char pattern[] = "/tmp/zsXXXXXX";
    path_ = mkdtemp(pattern);
    for (int i = 0; i < names; ++i) std::ofstream(path_ + "/" + NameOf(i));
  }
  ~NameDir() { std::filesystem::remove_all(path_); }
  NameDir(const NameDir&) = delete;
  NameDir& operator=(const NameDir&) = delete;
  std::string Pattern() const { return "C:" + path_ + "/*.MAG"; }

 private:
  std::string path_;
};

using namespace test_keys;
constexpr Key kMain6{'6', 0x06};

// A host that, once armed, writes a mark into row 25 (inside the select
// window, below the grid) at the next key wait: the mark survives only
// while nothing clears the window.
class MarkingHost : public testing_host::TestHost {
 public:
  void ArmMark() { armed_ = true; }
  platform::KeyPress WaitKey(platform::Machine& machine) override {
    if (armed_) machine.text.characters[platform::TextScreen::Index(0, 24)] = '#';
    armed_ = false;
    return TestHost::WaitKey(machine);
  }

 private:
  bool armed_ = false;
};

class FileSelectTest : public ::testing::Test {
 protected:
  FileSelectTest() : machine_(host_), previous_(platform::gMachine) {
    platform::InstallMachine(&machine_);
    // The viewer's screen: function-key line hidden, the whole screen as
    // the window, no move down at the right edge.
    DosWrite("\x1b[>1h", 5);
    SetWindow(1, 1, 80, 25);
    SetWrapAdvance(0);
  }
  ~FileSelectTest() override {
    list_.reset();  // frees its names on this machine's heap
    platform::InstallMachine(previous_);
  }

  // Builds the list of that many names with the current name at pos.
  void MakeList(int names, int pos) {
    dir_ = std::make_unique<NameDir>(names);
    list_ = std::make_unique<FileList>(dir_->Pattern().c_str(), kTopRow, kRows, kColumns, kWidth);
    ASSERT_EQ(list_->LastIndex(), names - 1);
    list_->SetPos(static_cast<int16_t>(pos));
  }

  // The screen as the viewer leaves it for Select: title on row 1, yellow,
  // output at column 1 of row 1.
  void PrepareScreen(uint16_t attribute = kYellow) {
    ClearWindow();
    SetTextAttr(271);
    MoveCursor(30, 1);
    ConsolePrintf("<< file select mode >>");
    SetTextAttr(attribute);
    MoveCursor(1, 1);
  }

  const char* SelectWith(const std::vector<Key>& keys) {
    for (const Key& key : keys) host_.QueueKey(key.character, key.code);
    return list_->Select();
  }

  static int CellIndex(int entry) {
    return platform::TextScreen::Index(entry / kRows * kWidth, kTopRow - 1 + entry % kRows);
  }
  std::string CellText(int entry) const {
    std::string text;
    for (int i = 0; i < kWidth; ++i) text += static_cast<char>(machine_.text.characters[CellIndex(entry) + i]);
    return text;
  }
  uint8_t CellAttribute(int entry) const { return machine_.text.attributes[CellIndex(entry)]; }
  std::string RowText(int row) const {
    std::string text;
    for (int column = 0; column < 80; ++column) {
      text += static_cast<char>(machine_.text.characters[platform::TextScreen::Index(column, row - 1)]);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The entries of the grid drawn reversed.
  std::vector<int> Highlighted() const {
    std::vector<int> entries;
    for (int entry = 0; entry < kPerPage; ++entry) {
      if (platform::TextAttribute{CellAttribute(entry)}.Reverse()) entries.push_back(entry);
    }
    return entries;
  }

  // The grid shows the page of index with its one highlight on index.
  void ExpectHighlightOn(int index, const std::string& what) {
    const int page = index / kPerPage;
    const int entry = index % kPerPage;
    EXPECT_EQ(CellText(0), "  " + NameOf(page * kPerPage) + "  " + std::string(kWidth - 12, ' ')) << what;
    EXPECT_EQ(Highlighted(), std::vector<int>{entry}) << what;
    EXPECT_EQ(CellText(entry), "  " + NameOf(index) + std::string(kWidth - 10, ' ')) << what;
  }

  MarkingHost host_;
  platform::Machine machine_;
  platform::Machine* previous_;
  std::unique_ptr<NameDir> dir_;
  std::unique_ptr<FileList> list_;
};

TEST_F(FileSelectTest, KeysMoveTheHighlightAndTurnPages) {
  struct Case {
    const char* what;
    int names;
    int start;
    std::vector<Key> keys;
    int want;  // the index chosen by the Return that follows the keys
  };
  const Case cases[] = {
      {"one name: every move does nothing", 1, 0,
       {kUp, kDown, kLeft, kRight, kRollUp, kRollDown, kPad8, kPad2, kPad4, kPad6}, 0},
      {"110 names: ROLL UP does nothing", 110, 0, {kRollUp}, 0},
      {"110 names: down on the last name does nothing", 110, 109, {kDown}, 109},
      {"110 names: right along a row", 110, 0, {kRight, kRight, kRight, kRight}, 88},
      {"110 names: right from the fifth column does nothing", 110, 90, {kRight}, 90},
      {"111 names: down from entry 109 turns the page", 111, 109, {kDown}, 110},
      {"111 names: right from the fifth column, row 1", 111, 88, {kRight}, 110},
      {"111 names: right from the fifth column, row 13", 111, 100, {kPad6}, 110},
      {"111 names: right from the fifth column, row 22", 111, 109, {kRight}, 110},
      {"111 names: up from page 1 goes to the end of page 0", 111, 110, {kUp}, 109},
      {"111 names: left from page 1 goes to the fifth column", 111, 110, {kLeft}, 88},
      {"111 names: ROLL UP and ROLL DOWN", 111, 5, {kRollUp}, 110},
      {"111 names: ROLL DOWN goes to the page's first name", 111, 110, {kRollDown}, 0},
      {"200 names: up from the first name does nothing", 200, 0, {kUp, kPad8}, 0},
      {"200 names: left in the first column of page 0 does nothing", 200, 5, {kLeft, kPad4}, 5},
      {"200 names: left in the first column of page 1", 200, 115, {kLeft}, 93},
      {"200 names: up from the top of a column", 200, 22, {kUp}, 21},
      {"200 names: down from the bottom of a column", 200, 21, {kPad2}, 22},
      {"200 names: left and right within a page", 200, 150, {kRight, kRight, kLeft}, 172},
      {"200 names: right onto a full row of page 1", 200, 105, {kRight}, 127},
      {"200 names: right with no name there does nothing", 200, 199, {kRight}, 199},
      {"200 names: ROLL UP on the last page does nothing", 200, 150, {kRollUp}, 150},
      {"200 names: ROLL DOWN", 200, 150, {kRollDown}, 0},
      {"200 names: down across pages and back up", 200, 108, {kDown, kDown, kDown, kUp}, 110},
      {"200 names: right over page 0", 200, 3, {kRight, kRight, kRight, kRight, kRight}, 113},
      {"keys that do nothing", 200, 50, {kHome, kIns, kDel, kMain8, kMain2, kMain4, kMain6, {'x', 0x29}}, 50},
  };
  for (const Case& c : cases) {
    MakeList(c.names, c.start);
    PrepareScreen();
    std::vector<Key> keys = c.keys;
    keys.push_back(kReturn);
    const char* chosen = SelectWith(keys);
    ASSERT_NE(chosen, nullptr) << c.what;
    EXPECT_EQ(chosen, NameOf(c.want)) << c.what;
    EXPECT_EQ(list_->Pos(), c.want) << c.what;
    ExpectHighlightOn(c.want, c.what);
  }
}

TEST_F(FileSelectTest, EntryHighlightsTheCurrentName) {
  MakeList(200, 199);
  PrepareScreen();
  EXPECT_EQ(SelectWith({}), nullptr);
  // Page 1 and its entry 89: the fifth column, row 2.
  ExpectHighlightOn(199, "entered on the 200th name");
  const int cell = platform::TextScreen::Index(64, 3);  // column 65, row 4
  EXPECT_EQ(machine_.text.characters[cell + 2], 'N');
  EXPECT_EQ(machine_.text.characters[cell + 5], '9');
  EXPECT_TRUE(platform::TextAttribute{machine_.text.attributes[cell]}.Reverse());
  for (int entry = 90; entry < kPerPage; ++entry) EXPECT_EQ(CellText(entry), std::string(kWidth, ' ')) << entry;
}

TEST_F(FileSelectTest, ChoiceSetsPosAndCancelKeepsIt) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool chosen;
    int wantPos;
  };
  const Case cases[] = {
      {"Return", {kDown, kReturn}, true, 51},
      {"space", {kDown, kDown, kSpace}, true, 52},
      {"ESC", {kDown, kEsc}, false, 50},
      {"slash", {kDown, kDown, kSlash}, false, 50},
  };
  for (const Case& c : cases) {
    MakeList(200, 50);
    PrepareScreen();
    const char* result = SelectWith(c.keys);
    EXPECT_EQ(result != nullptr, c.chosen) << c.what;
    if (result != nullptr) {
      EXPECT_EQ(result, NameOf(c.wantPos)) << c.what;
    }
    EXPECT_EQ(list_->Pos(), c.wantPos) << c.what;
    EXPECT_EQ(list_->Next(), NameOf(c.wantPos + 1)) << c.what;
  }
}

// Once Next has run past the last name, pos is one beyond it: the
// highlight starts on the last name instead of a slot that holds none.
TEST_F(FileSelectTest, EntryAfterTheEndStartsOnTheLastName) {
  MakeList(3, 2);
  ASSERT_EQ(list_->Next(), nullptr);
  PrepareScreen();
  EXPECT_EQ(SelectWith({kReturn}), NameOf(2));
  EXPECT_EQ(list_->Pos(), 2);
}

// Names stand in the attribute found at entry, the highlight in it with the
// reverse flag.
TEST_F(FileSelectTest, NamesUseTheEntryAttribute) {
  const uint16_t attributes[] = {kYellow, 13};
  for (uint16_t attribute : attributes) {
    MakeList(30, 3);
    PrepareScreen(attribute);
    SelectWith({kDown});
    EXPECT_EQ(CellAttribute(4), platform::AttributeByteForCode(attribute | kReverse)) << attribute;
    EXPECT_EQ(CellAttribute(3), platform::AttributeByteForCode(attribute)) << attribute;
    EXPECT_EQ(CellAttribute(29), platform::AttributeByteForCode(attribute)) << attribute;
  }
}

// A key that stays on the page redraws two cells, so the mark written into
// the window at the first key wait survives; a page turn clears the window.
TEST_F(FileSelectTest, SamePageMovesRedrawOnlyTwoCells) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool markKept;
  };
  const Case cases[] = {
      {"moves on the page", {kDown, kRight, kLeft, kUp}, true},
      {"keys that do nothing", {kHome, kUp}, true},
      {"page turn", {kDown, kRollUp}, false},
  };
  for (const Case& c : cases) {
    MakeList(200, 0);
    PrepareScreen();
    host_.ArmMark();
    SelectWith(c.keys);
    EXPECT_EQ(RowText(25) == "#", c.markKept) << c.what << ": row 25 is \"" << RowText(25) << "\"";
  }
}

TEST_F(FileSelectTest, LeavingRestoresWindowAttributeAndPosition) {
  struct Case {
    int right, bottom;
    uint16_t attribute;
    int cursorRow;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {80, 25, kYellow, 1, {kDown, kEsc}},
      {80, 24, 13, 2, {kRollUp, kReturn}},
  };
  for (const Case& c : cases) {
    MakeList(200, 0);
    PrepareScreen();
    SetWindow(1, 1, c.right, c.bottom);
    SetTextAttr(c.attribute);
    MoveCursor(1, c.cursorRow);
    SelectWith(c.keys);
    platform::TextInfo after;
    GetTextInfo(&after);
    EXPECT_EQ(after.winLeft, 1);
    EXPECT_EQ(after.winTop, 1);
    EXPECT_EQ(after.winRight, c.right);
    EXPECT_EQ(after.winBottom, c.bottom);
    EXPECT_EQ(after.attribute, c.attribute);
    EXPECT_EQ(after.curX, 1);
    EXPECT_EQ(after.curY, c.cursorRow);
    // The title above the grid is left alone.
    EXPECT_EQ(RowText(1), std::string(29, ' ') + "<< file select mode >>");
  }
}

// The window reaches one row below the grid: a highlight printed up to the
// right edge of the bottom row moves the output position into that row and
// does not scroll the grid, even where output moves down at the right edge.
TEST_F(FileSelectTest, HighlightAtTheBottomRightNeverScrolls) {
  SetWrapAdvance(1);
  MakeList(200, 109);
  PrepareScreen();
  SelectWith({kUp, kDown});
  ExpectHighlightOn(109, "bottom of the fifth column");
  EXPECT_EQ(RowText(2), "");
  EXPECT_EQ(RowText(25), "");
}

}  // namespace
