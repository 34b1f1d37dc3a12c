#include "terminal_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "compositor.h"
#include "terminal_capabilities.h"

namespace host::terminal {
namespace {

TEST(TerminalPicture, FitsThePictureToTheTerminal) {
  struct Row {
    int columns, rows, cellWidth, cellHeight;
    PictureLayout want;
  };
  const Row rows[] = {
      // Half blocks: one pixel a column, two a row.
      {80, 25, 1, 2, {0, 0, 80, 25, 80, 50, 1, 2, true}},
      {80, 24, 1, 2, {1, 0, 77, 24, 77, 48, 1, 2, true}},
      {200, 50, 1, 2, {20, 0, 160, 50, 160, 100, 1, 2, true}},
      // Images: whole scales when the screen fits once.
      {100, 30, 8, 16, {10, 2, 80, 25, 640, 400, 8, 16, false}},
      {200, 60, 8, 16, {20, 5, 160, 50, 1280, 800, 8, 16, false}},
      {80, 24, 8, 16, {1, 0, 77, 24, 614, 384, 8, 16, true}},
      {0, 0, 1, 2, {}},
  };
  for (const Row& row : rows) {
    const PictureLayout have = FitPicture(row.columns, row.rows, row.cellWidth, row.cellHeight);
    const PictureLayout& want = row.want;
    EXPECT_TRUE(have.left == want.left && have.top == want.top && have.columns == want.columns &&
                have.rows == want.rows && have.width == want.width && have.height == want.height &&
                have.reduced == want.reduced)
        << row.columns << "x" << row.rows << " cells of " << row.cellWidth << "x" << row.cellHeight << ": have at "
        << have.left << "," << have.top << " " << have.columns << "x" << have.rows << " cells, " << have.width << "x"
        << have.height << " px, reduced " << have.reduced << "; want at " << want.left << "," << want.top << " "
        << want.columns << "x" << want.rows << ", " << want.width << "x" << want.height << ", reduced " << want.reduced;
  }
}

TEST(TerminalPicture, ResampleAveragesOrKeepsTheCentreColour) {
  // Left half red, right half blue.
  std::vector<uint32_t> frame(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) frame[static_cast<size_t>(y) * kScreenWidth + x] = x < 320 ? 0xFF0000 : 0x0000FF;
  }
  EXPECT_EQ(Resample(frame.data(), 1, 1, true)[0], 0x7F007Fu);
  const std::vector<uint32_t> two = Resample(frame.data(), 2, 1, true);
  EXPECT_EQ(two[0], 0xFF0000u);
  EXPECT_EQ(two[1], 0x0000FFu);
  // Nearest sampling brings in no colour the frame does not have.
  const std::vector<uint32_t> odd = Resample(frame.data(), 7, 3, false);
  for (uint32_t pixel : odd) EXPECT_TRUE(pixel == 0xFF0000u || pixel == 0x0000FFu) << std::hex << pixel;
}

// A grid as the terminal shows it, and what the update writes.
struct Drawn {
  Grid grid;
  std::string update;
};

Drawn DrawText(const platform::TextScreen& text, const PictureLayout& layout) {
  Drawn drawn{Grid(layout.columns, layout.rows), {}};
  const std::vector<uint32_t> behind(static_cast<size_t>(layout.columns) * layout.rows, 0x102030);
  DrawTextLayer(text, layout, behind, drawn.grid);
  drawn.update = GridUpdate(drawn.grid, Grid{}, true);
  return drawn;
}

void Put(platform::TextScreen& text, int column, int row, std::string_view bytes, uint8_t attribute = 0xE1) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    text.characters[platform::TextScreen::Index(column + static_cast<int>(i), row)] = static_cast<uint8_t>(bytes[i]);
    text.attributes[platform::TextScreen::Index(column + static_cast<int>(i), row)] = attribute;
  }
}

TEST(TerminalPicture, TextLayerDrawsAsCharactersInItsColours) {
  platform::TextScreen text;
  text.functionKeyLineShown = false;
  Put(text, 0, 0, "PIC.MAG  : hello", 0xC1);  // yellow
  const PictureLayout layout = FitPicture(80, 25, 1, 2);
  const Drawn drawn = DrawText(text, layout);
  std::string line;
  for (int column = 0; column < 16; ++column) line += drawn.grid.At(column, 0).glyph;
  EXPECT_EQ(line, "PIC.MAG  : hello");
  const Cell& p = drawn.grid.At(0, 0);
  EXPECT_EQ(p.foreground, 0xFFFF00u);
  EXPECT_EQ(p.background, 0x102030u);  // the picture behind
  // Blanks past the line's end stay picture.
  EXPECT_TRUE(drawn.grid.At(16, 0).defaultBackground);
  EXPECT_NE(drawn.update.find("PIC.MAG  : hello"), std::string::npos) << drawn.update;
}

TEST(TerminalPicture, ReverseBlinkAndUnderlineAttributes) {
  platform::TextScreen text;
  Put(text, 0, 2, "R", 0xE1 | 0x04);  // white, reverse
  Put(text, 1, 2, "B", 0xE1 | 0x02);  // blink
  Put(text, 2, 2, "U", 0x21 | 0x08);  // blue, underline
  Put(text, 3, 2, "S", 0xE0);         // secret: not shown
  const Drawn drawn = DrawText(text, FitPicture(80, 25, 1, 2));
  EXPECT_EQ(drawn.grid.At(0, 2).background, 0xFFFFFFu);
  EXPECT_EQ(drawn.grid.At(0, 2).foreground, 0x102030u);
  EXPECT_TRUE(drawn.grid.At(1, 2).blink);
  EXPECT_TRUE(drawn.grid.At(2, 2).underline);
  EXPECT_EQ(drawn.grid.At(2, 2).foreground, 0x0000FFu);
  EXPECT_EQ(drawn.grid.At(3, 2).glyph, " ");
  EXPECT_NE(drawn.update.find("\x1b[0;38;2;16;32;48;48;2;255;255;255mR"), std::string::npos);
  EXPECT_NE(drawn.update.find(";5mB"), std::string::npos);
  EXPECT_NE(drawn.update.find(";4mU"), std::string::npos);
}

TEST(TerminalPicture, DoubleByteCharacterTakesTwoColumns) {
  platform::TextScreen text;
  // 謎 is JIS 4666: the cell word is (66h << 8) | (46h - 20h), in both cells.
  const uint16_t word = (0x66 << 8) | (0x46 - 0x20);
  text.characters[platform::TextScreen::Index(4, 0)] = word;
  text.characters[platform::TextScreen::Index(5, 0)] = word;
  Put(text, 6, 0, "X");
  const Drawn drawn = DrawText(text, FitPicture(80, 25, 1, 2));
  EXPECT_EQ(drawn.grid.At(4, 0).glyph, "\u8B0E");
  EXPECT_EQ(drawn.grid.At(5, 0).glyph, "");
  EXPECT_EQ(drawn.grid.At(6, 0).glyph, "X");
  // The wide character moves the terminal's cursor by two: X follows it at once.
  EXPECT_NE(drawn.update.find("\u8B0EX"), std::string::npos);
}

TEST(TerminalPicture, ControlBytesInTextNeverReachTheTerminal) {
  platform::TextScreen text;
  // A MAG comment may put ESC and other controls into text VRAM.
  Put(text, 0, 0, std::string_view("\x1b[2J\x07\x9b" "A", 7));
  const Drawn drawn = DrawText(text, FitPicture(80, 25, 1, 2));
  // The update's only ESC bytes are its own SGR and cursor sequences.
  const std::string shown = std::regex_replace(drawn.update, std::regex("\x1b\\[[0-9;]*[mH]"), "");
  for (char c : shown) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "control byte " << int(c);
  EXPECT_NE(drawn.update.find("\u241B"), std::string::npos);  // ESC shown as its control picture
}

TEST(TerminalPicture, UpdateWritesOnlyChangedCells) {
  Grid before(10, 2), now(10, 2);
  now.At(3, 1).glyph = "Z";
  const std::string update = GridUpdate(now, before, false);
  EXPECT_EQ(update, "\x1b[2;4H\x1b[0mZ\x1b[0m");
  EXPECT_EQ(GridUpdate(now, now, false), "");
}

TEST(TerminalPicture, HalfBlocksTakeUpperAndLowerPixels) {
  const PictureLayout layout = FitPicture(80, 25, 1, 2);
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * layout.height, 0);
  pixels[0] = 0xAA0000;                            // row 0, column 0: upper half
  pixels[static_cast<size_t>(layout.width)] = 0x00BB00;  // row 1: lower half
  Grid grid(80, 25);
  DrawHalfBlocks(pixels, layout, grid);
  EXPECT_EQ(grid.At(0, 0).glyph, "\u2580");
  EXPECT_EQ(grid.At(0, 0).foreground, 0xAA0000u);
  EXPECT_EQ(grid.At(0, 0).background, 0x00BB00u);
}

TEST(TerminalPicture, SixelImageHasOneRegisterAColourAndABandEverySixRows) {
  const int width = 4, height = 7;
  std::vector<uint32_t> pixels(width * height, 0x000000);
  pixels[1] = 0xFFFFFF;  // one white dot at (1, 0)
  const std::string sixel = SixelImage(pixels, width, height, PictureLayout{});
  EXPECT_TRUE(sixel.starts_with("\x1b[1;1H\x1bP0;1q\"1;1;4;7")) << sixel;
  EXPECT_TRUE(sixel.ends_with("\x1b\\"));
  EXPECT_NE(sixel.find("#0;2;0;0;0"), std::string::npos);
  EXPECT_NE(sixel.find("#1;2;100;100;100"), std::string::npos);
  EXPECT_EQ(std::count(sixel.begin(), sixel.end(), '-'), 2);
  // Band 1, white: only column 1 has its top dot (bit 0: '@').
  EXPECT_NE(sixel.find("#1?@??"), std::string::npos) << sixel;
}

TEST(TerminalPicture, KittyImageComesInChunksOfBase64) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x010203);
  const PictureLayout layout = FitPicture(100, 30, 8, 16);
  const std::string image = KittyImage(pixels, kScreenWidth, kScreenHeight, layout);
  EXPECT_TRUE(image.starts_with("\x1b[3;11H\x1b_Ga=T,f=24,i=1,p=1,q=2,C=1,z=-1,s=640,v=400,c=80,r=25,m=1;AQID"))
      << image.substr(0, 80);
  EXPECT_TRUE(image.ends_with("\x1b\\"));
  // 768000 bytes make 1024000 of base64: 250 chunks, the last with m=0.
  size_t chunks = 0;
  for (size_t at = image.find("\x1b_G"); at != std::string::npos; at = image.find("\x1b_G", at + 1)) ++chunks;
  EXPECT_EQ(chunks, 250u);
  EXPECT_NE(image.rfind("\x1b_Gm=0;"), std::string::npos);
}

TEST(TerminalCapabilities, RepliesChooseThePictureMode) {
  struct Row {
    const char* what;
    std::string replies;
    TerminalChoice asked;
    PictureMode want;
  };
  const Row rows[] = {
      {"kitty answers OK", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", TerminalChoice::kDetect, PictureMode::kKitty},
      {"kitty refuses", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;c", TerminalChoice::kDetect, PictureMode::kBlocks},
      {"sixel in device attributes", "\x1b[?62;4;22c", TerminalChoice::kDetect, PictureMode::kSixel},
      {"class 4 is not sixel", "\x1b[?4;6c", TerminalChoice::kDetect, PictureMode::kBlocks},
      {"tmux", "\x1b[?1;2c", TerminalChoice::kDetect, PictureMode::kBlocks},
      {"no answer", "", TerminalChoice::kDetect, PictureMode::kBlocks},
      {"asked for blocks", "\x1b_Gi=31;OK\x1b\\", TerminalChoice::kBlocks, PictureMode::kBlocks},
      {"asked for sixel", "", TerminalChoice::kSixel, PictureMode::kSixel},
      {"asked for kitty", "", TerminalChoice::kKitty, PictureMode::kKitty},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(static_cast<int>(ChoosePictureMode(row.asked, ReadReplies(row.replies))), static_cast<int>(row.want))
        << row.what;
  }
}

TEST(TerminalCapabilities, ReadsTheCellSizeAndTheEndOfTheReplies) {
  const TerminalReplies replies = ReadReplies("q\x1b[6;20;10t\x1b[?62;4c");
  EXPECT_EQ(replies.cellWidth, 10);
  EXPECT_EQ(replies.cellHeight, 20);
  EXPECT_TRUE(replies.deviceAttributes);
  EXPECT_FALSE(ReadReplies("\x1b[6;20;10t").deviceAttributes);
}

}  // namespace
}  // namespace host::terminal
