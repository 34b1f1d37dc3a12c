// The display behind its protocol interface: a protocol that the standard
// table does not have, added by a test alone, is asked for its capability,
// chosen from the terminal's reply, laid out and sent each changed frame.
#include "terminal_display.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "terminal_capabilities.h"
#include "test_host.h"

namespace host::terminal {
namespace {

// A protocol for a terminal that names itself "FakeTerm" in its XTVERSION
// reply: it sends "<frame N>" for each changed frame, the text layer as
// characters after it.
class FakeProtocol final : public PictureProtocol {
 public:
  explicit FakeProtocol(std::vector<std::string>* calls) : calls_(calls) {}
  std::string_view Name() const override { return "fake"; }
  CapabilitySet Needs() const override { return static_cast<CapabilitySet>(Capability::kTerminalName); }
  bool DrawnBy(const TerminalReplies& replies) const override { return replies.terminalName.starts_with("FakeTerm"); }
  PictureLayout Fit(const TerminalSize& size, const TerminalReplies&) const override {
    return FitPicture(size.columns, size.rows, size.cellWidth, size.cellHeight);
  }
  double FrameGapMs() const override { return 10; }
  std::string_view DeletePictures() const override { return "<delete>"; }
  std::string Changes(const PictureLayout& layout, PictureUpdate& update) override {
    if (update.textAsCharacters) DrawTextLayer(update.text, layout, {}, update.grid);
    std::string out;
    if (!shown_ || *shown_ != update.frame.pixels) {
      out = "<frame " + std::to_string(++frames_) + ">";
      shown_ = std::make_unique<decltype(Frame::pixels)>(update.frame.pixels);
    }
    calls_->push_back(out);
    return out + GridUpdate(update.grid, update.shown, update.ambiguousWide);
  }
  void Forget() override { shown_.reset(); }

 private:
  std::vector<std::string>* calls_;
  std::unique_ptr<decltype(Frame::pixels)> shown_;
  int frames_ = 0;
};

ProtocolTable FakeFirst(std::vector<std::string>* calls) {
  ProtocolTable table;
  table.push_back(std::make_unique<FakeProtocol>(calls));
  for (auto& protocol : StandardProtocols()) table.push_back(std::move(protocol));
  return table;
}

TEST(TerminalDisplay, AFakeProtocolIsAskedForChosenAndDrawn) {
  std::vector<std::string> calls;
  const auto display = std::make_unique<TerminalDisplay>(FakeFirst(&calls));
  // Detection asks for its capability too: the XTVERSION query goes out.
  EXPECT_NE(QueriesFor(display->Wanted("")).find("\x1b[>0q"), std::string::npos);
  EXPECT_EQ(QueriesFor(display->Wanted("blocks")).find("\x1b[>0q"), std::string::npos);

  // A terminal that names itself so, and lists sixels too, gets the fake:
  // it comes first in the table.
  display->Choose("", ReadReplies("\x1bP>|FakeTerm(1.0)\x1b\\\x1b[?62;4c"));
  ASSERT_EQ(display->Protocol().Name(), "fake");
  const std::string clear = display->Relayout({100, 30, 8, 16});
  EXPECT_TRUE(clear.ends_with("<delete>")) << clear;
  EXPECT_FALSE(display->Layout().reduced);

  testing_host::TestMachine test;
  EXPECT_EQ(display->Present(test.machine(), 0, ScanlineChoice::kDouble).find("<frame 1>"), 0u);
  // Nothing changed: nothing sent.
  EXPECT_EQ(display->Present(test.machine(), 0, ScanlineChoice::kDouble), "");
  test.machine().graphics.graphicsShown = true;
  test.machine().graphics.analogMode = true;
  test.machine().graphics.palette[0] = {15, 15, 15};
  EXPECT_EQ(display->Present(test.machine(), 0, ScanlineChoice::kDouble).find("<frame 2>"), 0u);
  EXPECT_EQ(calls.size(), 3u);

  // Too small a terminal for the whole screen: the text goes as characters
  // after the fake's picture.
  test.machine().text.characters[0] = 'Z';
  display->Relayout({40, 12, 8, 16});
  EXPECT_TRUE(display->TextAsCharacters());
  const std::string reduced = display->Present(test.machine(), 0, ScanlineChoice::kDouble);
  EXPECT_TRUE(reduced.starts_with("<frame 3>")) << reduced;
  EXPECT_NE(reduced.find('Z'), std::string::npos) << reduced;
}

TEST(TerminalDisplay, WithoutItsReplyDetectionGoesOnDownTheTable) {
  struct Row {
    const char* replies;
    std::string_view asked, want;
  };
  const Row rows[] = {
      {"\x1bP>|XTerm(379)\x1b\\\x1b[?63;4c", "", "sixel"},
      {"\x1b[?62c", "", "blocks"},
      {"", "fake", "fake"},
      {"\x1bP>|FakeTerm(2)\x1b\\\x1b[?62c", "blocks", "blocks"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> calls;
    const auto display = std::make_unique<TerminalDisplay>(FakeFirst(&calls));
    display->Choose(row.asked, ReadReplies(row.replies));
    EXPECT_EQ(display->Protocol().Name(), row.want) << row.replies;
  }
}

TEST(TerminalCapabilities, ReadsStringRepliesAmongTheOthers) {
  struct Row {
    const char* bytes;
    std::string name;
    bool kitty, endSeen;
  };
  const Row rows[] = {
      {"\x1bP>|XTerm(379)\x1b\\\x1b[?63;4c", "XTerm(379)", false, true},
      {"\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c", "kitty(0.26.5)", true, true},
      // Another DCS reply (a DECRQSS answer) names no terminal.
      {"\x1bP1$r0m\x1b\\\x1b[?62c", "", false, true},
      // Cut before its end: not read, and nothing after it either.
      {"\x1bP>|mlter", "", false, false},
  };
  for (const Row& row : rows) {
    const TerminalReplies replies = ReadReplies(row.bytes);
    EXPECT_EQ(replies.terminalName, row.name) << row.bytes + 1;
    EXPECT_EQ(replies.kittyGraphics, row.kitty) << row.bytes + 1;
    EXPECT_EQ(replies.deviceAttributes, row.endSeen) << row.bytes + 1;
  }
}

TEST(TerminalCapabilities, RepliesAskedAgainReplaceOnlyWhatWasAsked) {
  TerminalReplies replies = ReadReplies("\x1b[6;16;8t\x1b[?2;0;560;384S\x1b[2;3R\x1b[?63;4c");
  const CapabilitySet again = Capability::kCellSize | Capability::kSixelLimit;
  // An unanswered round changes nothing.
  TakeFreshReplies(replies, ReadReplies(""), again);
  EXPECT_EQ(replies.sixelMaxWidth, 560);
  TakeFreshReplies(replies, ReadReplies("\x1b[6;16;8t\x1b[?2;0;1056;688S\x1b[?63;4c"), again);
  EXPECT_EQ(replies.sixelMaxWidth, 1056);
  EXPECT_EQ(replies.sixelMaxHeight, 688);
  EXPECT_EQ(replies.cellHeight, 16);
  EXPECT_TRUE(replies.ambiguousWide);  // not asked again: kept
  EXPECT_TRUE(replies.sixel);
}

TEST(TerminalCapabilities, QueriesGoInTheTablesOrderEndingWithDeviceAttributes) {
  const std::string all = QueriesFor(~CapabilitySet{0});
  EXPECT_TRUE(all.ends_with("\x1b[c"));
  EXPECT_LT(all.find("\x1b_G"), all.find("\x1b[16t"));
  EXPECT_LT(all.find("\x1b[>0q"), all.find("\x1b[6n"));
  EXPECT_EQ(QueriesFor(0), "\x1b[c");
  EXPECT_EQ(QueriesFor(static_cast<CapabilitySet>(Capability::kCellSize)), "\x1b[16t\x1b[c");
}

}  // namespace
}  // namespace host::terminal
