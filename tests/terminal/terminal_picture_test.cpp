#include "terminal_picture.h"
#include "blocks_protocol.h"
#include "kitty_protocol.h"
#include "sixel_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include <zlib.h>

#include "compositor.h"
#include "terminal_capabilities.h"
#include "terminal_display.h"
#include "pc98_facts.h"
#include "test_host.h"

namespace host::terminal {
namespace {

TEST(TerminalPicture, FitsThePictureToTheTerminal) {
  struct Text {
    int left, columns, rows;
  };
  struct Row {
    int columns, rows, cellWidth, cellHeight, maxWidth, maxHeight;
    PictureLayout want;
    Text text;
  };
  constexpr int kNone = kNoImageLimit;
  const Row rows[] = {
      // Half blocks: one pixel a column, two a row.
      {80, 25, 1, 2, kNone, kNone, {0, 0, 80, 25, 80, 50, 1, 2, true}, {0, 80, 25}},
      // Smaller than the text: the picture takes the text's cells, the rows
      // show from the top, the columns are cut at the right.
      {80, 24, 1, 2, kNone, kNone, {0, 0, 80, 24, 80, 48, 1, 2, true}, {0, 80, 24}},
      {60, 20, 1, 2, kNone, kNone, {0, 0, 60, 20, 60, 40, 1, 2, true}, {0, 60, 20}},
      {100, 20, 1, 2, kNone, kNone, {10, 0, 80, 20, 80, 40, 1, 2, true}, {10, 80, 20}},
      // Larger: the text drawn as characters keeps its 25 rows together, so
      // the picture takes exactly those rows, centred.
      {100, 30, 1, 2, kNone, kNone, {10, 2, 80, 25, 80, 50, 1, 2, true}, {10, 80, 25}},
      {200, 50, 1, 2, kNone, kNone, {60, 12, 80, 25, 80, 50, 1, 2, true}, {60, 80, 25}},
      {100, 30, 6, 13, kNone, kNone, {6, 2, 87, 25, 520, 325, 6, 13, true}, {9, 80, 25}},
      // Images: whole scales when the screen fits once.
      {100, 30, 8, 16, kNone, kNone, {10, 2, 80, 25, 640, 400, 8, 16, false}, {10, 80, 25}},
      {200, 60, 8, 16, kNone, kNone, {20, 5, 160, 50, 1280, 800, 8, 16, false}, {60, 80, 25}},
      {80, 24, 8, 16, kNone, kNone, {0, 0, 80, 24, 640, 384, 8, 16, true}, {0, 80, 24}},
      // Exactly 25 rows: the picture takes every one, the last too, each
      // text row over its band.
      {80, 25, 8, 16, kNone, kNone, {0, 0, 80, 25, 640, 400, 8, 16, false}, {0, 80, 25}},
      {80, 25, 6, 13, kNone, kNone, {0, 0, 80, 25, 480, 325, 6, 13, true}, {0, 80, 25}},
      // Within the terminal's largest image: a maximised xterm fits twice,
      // but draws no image past 1000 x 1000.
      {318, 91, 6, 13, 1000, 1000, {105, 30, 107, 31, 640, 400, 6, 13, false}, {118, 80, 25}},
      // Not even once: reduced within the limit.
      {132, 43, 10, 20, 600, 450, {36, 10, 60, 22, 600, 440, 10, 20, true}, {36, 60, 25}},
      {0, 0, 1, 2, kNone, kNone, {}, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    const PictureLayout have =
        FitPicture(row.columns, row.rows, row.cellWidth, row.cellHeight, row.maxWidth, row.maxHeight);
    const PictureLayout& want = row.want;
    EXPECT_TRUE(have.left == want.left && have.top == want.top && have.columns == want.columns &&
                have.rows == want.rows && have.width == want.width && have.height == want.height &&
                have.reduced == want.reduced)
        << row.columns << "x" << row.rows << " cells of " << row.cellWidth << "x" << row.cellHeight << ": have at "
        << have.left << "," << have.top << " " << have.columns << "x" << have.rows << " cells, " << have.width << "x"
        << have.height << " px, reduced " << have.reduced << "; want at " << want.left << "," << want.top << " "
        << want.columns << "x" << want.rows << ", " << want.width << "x" << want.height << ", reduced " << want.reduced;
    EXPECT_TRUE(have.textLeft == row.text.left && have.textColumns == row.text.columns &&
                have.textRows == row.text.rows && have.textTop == have.top)
        << row.columns << "x" << row.rows << ": text from column " << have.textLeft << ", " << have.textColumns
        << " columns, " << have.textRows << " rows; want " << row.text.left << ", " << row.text.columns << ", "
        << row.text.rows;
  }
}

TEST(TerminalPicture, EveryTextCellHasATerminalCellOfItsOwn) {
  // However small or large the terminal, no two text cells share a
  // terminal cell, and the ones shown are the first columns and rows.
  for (const auto& [columns, rows] : {std::pair{80, 24}, {80, 25}, {100, 30}, {60, 20}, {40, 10}, {250, 70}}) {
    const PictureLayout layout = FitPicture(columns, rows, 1, 2);
    EXPECT_EQ(layout.textColumns, std::min(80, columns));
    EXPECT_EQ(layout.textRows, std::min(25, rows));
    std::vector<int> owner(static_cast<size_t>(columns) * rows, -1);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        int terminalColumn = 0, terminalRow = 0;
        if (!TerminalCellOfText(layout, column, row, terminalColumn, terminalRow)) continue;
        ASSERT_TRUE(terminalColumn >= 0 && terminalColumn < columns && terminalRow >= 0 && terminalRow < rows);
        int& cell = owner[static_cast<size_t>(terminalRow) * columns + terminalColumn];
        EXPECT_EQ(cell, -1) << columns << "x" << rows << ": text cells " << cell << " and " << row * 80 + column;
        cell = row * 80 + column;
      }
    }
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

Drawn DrawText(const platform::TextScreen& text, const PictureLayout& layout, bool ambiguousWide = false) {
  Drawn drawn{Grid(layout.columns, layout.rows), {}};
  const std::vector<uint32_t> behind(static_cast<size_t>(layout.columns) * layout.rows, 0x102030);
  DrawTextLayer(text, layout, behind, drawn.grid);
  drawn.update = GridUpdate(drawn.grid, Grid{}, ambiguousWide);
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
  EXPECT_NE(drawn.update.find("\x1b[38;2;16;32;48;48;2;255;255;255mR"), std::string::npos) << drawn.update;
  EXPECT_NE(drawn.update.find("\x1b[38;2;255;255;255;48;2;16;32;48;5mB"), std::string::npos) << drawn.update;
  // Blink goes off: a reset of its own, then the colours.
  EXPECT_NE(drawn.update.find("\x1b[0m\x1b[38;2;0;0;255;48;2;16;32;48;4mU"), std::string::npos) << drawn.update;
}

TEST(TerminalPicture, ResetNeverSharesASequenceWithColours) {
  // mlterm misreads ESC [ 0 ; 38 ; 2 ; ... m: every reset stands alone, and
  // a cell that sets both colours needs none.
  const PictureLayout layout = FitPicture(80, 25, 1, 2);
  std::vector<uint32_t> pixels(static_cast<size_t>(layout.width) * layout.height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  Grid grid(80, 25);
  DrawHalfBlocks(pixels, layout, grid);
  platform::TextScreen text;
  Put(text, 0, 0, "PLAIN", 0xE1);
  Put(text, 10, 0, "BLINK", 0x43);
  Put(text, 20, 0, "UNDER", 0xC9);
  DrawTextLayer(text, layout, CellColours(pixels, layout), grid);
  for (const Grid& before : {Grid{}, Grid(80, 25)}) {
    const std::string update = GridUpdate(grid, before, false);
    EXPECT_EQ(update.find("\x1b[0;"), std::string::npos);
    // Only the cells after blink and underline need a reset, and the end.
    size_t resets = 0;
    for (size_t at = update.find("\x1b[0m"); at != std::string::npos; at = update.find("\x1b[0m", at + 1)) ++resets;
    EXPECT_EQ(resets, 3u) << update.substr(0, 400);
    EXPECT_TRUE(update.ends_with("\x1b[0m"));
  }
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
  // X goes to its own column, whatever width the terminal gave the kanji.
  EXPECT_NE(drawn.update.find("\u8B0E\x1b[7GX"), std::string::npos) << drawn.update;
}

TEST(TerminalPicture, AmbiguousWidthCharactersKeepTheirTwoCells) {
  // A table's top edge of JIS row 8 box drawing: ┌ ─ ┐ (08-03, 08-01,
  // 08-04), then a circle (01-7B), an ambiguous character with no stroke.
  platform::TextScreen text;
  const uint16_t words[] = {0x2308, 0x2108, 0x2408, 0x7B01};
  for (int i = 0; i < 4; ++i) {
    text.characters[platform::TextScreen::Index(2 * i, 0)] = words[i];
    text.characters[platform::TextScreen::Index(2 * i + 1, 0)] = words[i];
  }
  Put(text, 8, 0, "|");
  struct Row {
    bool ambiguousWide;
    std::string want;
  };
  const Row rows[] = {
      // Drawn one cell wide: a joining stroke or a blank in the right cell.
      {false, "\u250C\u2500\x1b[3G\u2500\u2500\x1b[5G\u2510 \x1b[7G\u25CB \x1b[9G|"},
      // Drawn two cells wide: the right cell painted first, as a terminal
      // with a narrow glyph for the character leaves it as it was.
      {true, " \x1b[1G\u250C\x1b[4G \x1b[3G\u2500\x1b[6G \x1b[5G\u2510\x1b[8G \x1b[7G\u25CB\x1b[9G|"},
  };
  for (const Row& row : rows) {
    const Drawn drawn = DrawText(text, FitPicture(80, 25, 1, 2), row.ambiguousWide);
    EXPECT_NE(drawn.update.find(row.want), std::string::npos) << "ambiguous wide " << row.ambiguousWide << ": "
                                                                 << drawn.update;
  }
}

TEST(TerminalPicture, NarrowTerminalCutsRowsWithoutHalfCharacters) {
  // 60 columns: the row stops at the edge, and a kanji at columns 59-60 of
  // the text does not show half.
  platform::TextScreen text;
  Put(text, 0, 0, "NAME.MAG  : comment");
  const uint16_t word = (0x66 << 8) | (0x46 - 0x20);
  text.characters[platform::TextScreen::Index(59, 0)] = word;
  text.characters[platform::TextScreen::Index(60, 0)] = word;
  Put(text, 0, 23, "row 24");
  Put(text, 0, 24, "row 25");
  const PictureLayout layout = FitPicture(60, 20, 1, 2);
  Drawn drawn = DrawText(text, layout);
  std::string line;
  for (int column = 0; column < 19; ++column) line += drawn.grid.At(column, 0).glyph;
  EXPECT_EQ(line, "NAME.MAG  : comment");
  EXPECT_EQ(drawn.update.find("\u8B0E"), std::string::npos);
  EXPECT_EQ(drawn.update.find("row 2"), std::string::npos);  // rows 21 to 25 have no room
}

TEST(TerminalPicture, ControlBytesInTextNeverReachTheTerminal) {
  platform::TextScreen text;
  // A MAG comment may put ESC and other controls into text VRAM.
  Put(text, 0, 0, std::string_view("\x1b[2J\x07\x9b" "A", 7));
  const Drawn drawn = DrawText(text, FitPicture(80, 25, 1, 2));
  // The update's only ESC bytes are its own SGR and cursor sequences.
  const std::string shown = std::regex_replace(drawn.update, std::regex("\x1b\\[[0-9;]*[mHG]"), "");
  for (char c : shown) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "control byte " << int(c);
  EXPECT_NE(drawn.update.find("\u241B"), std::string::npos);  // ESC shown as its control picture
}

TEST(TerminalPicture, UpdateWritesOnlyChangedCells) {
  Grid before(10, 2), now(10, 2);
  now.At(3, 1).glyph = "Z";
  const std::string update = GridUpdate(now, before, false);
  EXPECT_EQ(update, "\x1b[2;4HZ");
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
  // Where the half block is drawn two cells wide: a blank in the mean.
  DrawHalfBlocks(pixels, layout, grid, true);
  EXPECT_EQ(grid.At(0, 0).glyph, " ");
  EXPECT_EQ(grid.At(0, 0).background, 0x555D00u);
  EXPECT_TRUE(grid.At(0, 0).defaultForeground);
}

TEST(TerminalPicture, SixelImageHasOneRegisterAColourAndABandEverySixRows) {
  PictureLayout layout;
  layout.width = 4, layout.height = 7, layout.cellHeight = 7, layout.rows = 1, layout.columns = 1;
  std::vector<uint32_t> pixels(layout.width * layout.height, 0x000000);
  pixels[1] = 0xFFFFFF;  // one white dot at (1, 0)
  const std::string sixel = SixelRows(pixels, layout, 0, 1);
  EXPECT_TRUE(sixel.starts_with("\x1b[1;1H\x1bP0;1q\"1;1;4;7")) << sixel;
  EXPECT_TRUE(sixel.ends_with("\x1b\\"));
  EXPECT_NE(sixel.find("#0;2;0;0;0"), std::string::npos);
  EXPECT_NE(sixel.find("#1;2;100;100;100"), std::string::npos);
  // Two sixel lines, with a line feed between them and none after the last,
  // which would take the cursor below the image.
  EXPECT_EQ(std::count(sixel.begin(), sixel.end(), '-'), 1);
  // Band 1, white: only column 1 has its top dot (bit 0: '@').
  EXPECT_NE(sixel.find("#1?@??"), std::string::npos) << sixel;
}

TEST(TerminalPicture, SixelRowsDrawOnlyTheirCellRows) {
  // Two cell rows of 3 pixels: the second row alone is a 4 x 3 image at
  // its cell, in its own colours.
  PictureLayout layout;
  layout.left = 2, layout.top = 1, layout.width = 4, layout.height = 6, layout.cellHeight = 3;
  layout.rows = 2, layout.columns = 4;
  std::vector<uint32_t> pixels(24, 0xFF0000);
  std::fill(pixels.begin() + 12, pixels.end(), 0x0000FF);
  const std::string sixel = SixelRows(pixels, layout, 1, 1);
  EXPECT_TRUE(sixel.starts_with("\x1b[3;3H\x1bP0;1q\"1;1;4;3#0;2;0;0;100")) << sixel;
  EXPECT_EQ(sixel.find(";100;0;0"), std::string::npos) << sixel;
}

TEST(TerminalPicture, SixelPicturesKeepOffTheLastRowAndTextRowsKeepTheirBands) {
  struct Row {
    TerminalSize size;
    bool reduced;
    int rows, imageRows;
  };
  const Row rows[] = {
      // The whole screen needs all 25 rows: reduced to 25 bands of 16
      // lines, 24 in the image, the last in half blocks.
      {{80, 25, 8, 16}, true, 25, 24},
      {{80, 25, 6, 13}, true, 25, 24},
      // A row more: whole, off the last row.
      {{80, 26, 8, 16}, false, 25, 25},
      {{100, 30, 8, 16}, false, 25, 25},
      // Fewer rows than the text: the rows show from the top.
      {{80, 24, 8, 16}, true, 24, 23},
  };
  for (const Row& row : rows) {
    const PictureLayout layout = MakeSixelProtocol()->Fit(row.size, {});
    EXPECT_EQ(layout.reduced, row.reduced) << row.size.columns << "x" << row.size.rows;
    EXPECT_EQ(layout.rows, row.rows) << row.size.columns << "x" << row.size.rows;
    EXPECT_EQ(SixelImageRows(layout, row.size.rows), row.imageRows) << row.size.columns << "x" << row.size.rows;
    EXPECT_LE(layout.top + layout.rows, row.size.rows);
    if (layout.reduced) {
      EXPECT_EQ(layout.height, layout.rows * layout.cellHeight);
    }
  }
}

TEST(TerminalPicture, AtExactly25RowsTheLastBandGoesInHalfBlocks) {
  // The palette's colour 1 in the last band alone: the image of 24 rows
  // lacks it, the half blocks of row 25 show it.
  const auto display = std::make_unique<TerminalDisplay>(StandardProtocols());
  TerminalReplies utf8;
  utf8.decodesUtf8 = true;
  display->Choose("sixel", utf8);
  display->Relayout({80, 25, 8, 16});
  testing_host::TestMachine test;
  platform::GraphicsHardware& graphics = test.machine().graphics;
  graphics.graphicsShown = true, graphics.analogMode = true;
  graphics.palette[1] = {0, 15, 0};  // green, red, blue: red
  for (int offset = 384 * 80; offset < 400 * 80; ++offset) {
    test.machine().StoreGraphics(pc98::kSegmentPlane0, static_cast<uint16_t>(offset), 0xFF);
  }
  const std::string out = display->Present(test.machine(), 0, ScanlineChoice::kDouble);
  const size_t image = out.find("\x1bP0;1q\"1;1;640;384");
  ASSERT_NE(image, std::string::npos) << out.substr(0, 60);
  const size_t imageEnd = out.find("\x1b\\", image);
  EXPECT_EQ(out.find(";2;100;0;0", image), std::string::npos);
  EXPECT_NE(out.find("\x1b[25;1H", imageEnd), std::string::npos);
  EXPECT_NE(out.find("38;2;255;0;0;48;2;255;0;0m\u2580", imageEnd), std::string::npos);
}

// The bytes of a base64 text.
std::vector<uint8_t> FromBase64(std::string_view text) {
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) break;
    bits = (bits << 6) | static_cast<uint32_t>(digit), count += 6;
    if (count >= 8) bytes.push_back(static_cast<uint8_t>(bits >> (count -= 8)));
  }
  return bytes;
}

TEST(TerminalPicture, KittyBandIsZlibCompressedRgbOfItsLines) {
  std::vector<uint32_t> frame(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0x010203);
  const PictureLayout layout = FitPicture(100, 30, 8, 16);
  const std::string band = KittyBand(frame.data(), layout, 2);
  // At its own size: no cells named, which the terminal would scale it to.
  const std::string head = "\x1b[5;11H\x1b_Ga=T,f=24,o=z,i=3,p=1,q=2,C=1,z=-1,s=640,v=16,m=";
  ASSERT_TRUE(band.starts_with(head)) << band.substr(0, 100);
  EXPECT_TRUE(band.ends_with("\x1b\\"));
  // A plain band packs into one chunk, which holds the lines' RGB bytes.
  ASSERT_EQ(band.find("\x1b_G", head.size()), std::string::npos);
  const std::vector<uint8_t> packed = FromBase64(std::string_view(band).substr(head.size() + 2));
  std::vector<uint8_t> rgb(640 * 16 * 3 + 1);
  uLongf size = rgb.size();
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), packed.size()), Z_OK);
  ASSERT_EQ(size, 640u * 16 * 3);
  for (size_t i = 0; i < size; ++i) ASSERT_EQ(rgb[i], i % 3 + 1) << i;
}

TEST(TerminalPicture, KittyBandsCoverThePictureOnceARowOfCellsEach) {
  // kitty's cells of 9 x 18, konsole's of 8 x 17, a reduced picture.
  for (const auto& [cellWidth, cellHeight, columns, rows] :
       {std::array{9, 18, 80, 24}, {8, 17, 80, 25}, {6, 13, 80, 25}, {10, 20, 60, 20}}) {
    const PictureLayout layout = FitPicture(columns, rows, cellWidth, cellHeight);
    int next = 0;
    for (int band = 0; band < layout.rows; ++band) {
      const KittyBandRows lines = KittyBandRowsOf(layout, band);
      EXPECT_EQ(lines.first, next) << cellWidth << "x" << cellHeight << ", band " << band;
      EXPECT_EQ(lines.first, band * cellHeight);
      EXPECT_LE(lines.count, cellHeight);
      next = lines.first + lines.count;
    }
    EXPECT_EQ(next, layout.height) << cellWidth << "x" << cellHeight;
  }
}

TEST(TerminalPicture, KittyPicturesGoAtTheirOwnSize) {
  // kitty at 80 x 24 cells of 9 x 18: the screen dot for dot, 23 bands of
  // 18 lines but the last of 4; a small terminal gets the reduced picture
  // at its size, not the whole screen for the terminal to scale.
  struct Row {
    TerminalSize size;
    int width, lastBandLines;
  };
  const Row rows[] = {{{80, 24, 9, 18}, 640, 4}, {{80, 25, 8, 17}, 640, 9}, {{60, 20, 8, 16}, 480, 16}};
  for (const Row& row : rows) {
    const auto display = std::make_unique<TerminalDisplay>(StandardProtocols());
    display->Choose("kitty", {});
    display->Relayout(row.size);
    testing_host::TestMachine test;
    const std::string out = display->Present(test.machine(), 0, ScanlineChoice::kDouble);
    const std::regex image("\x1b_Ga=T,[^;]*s=(\\d+),v=(\\d+),m=");
    std::vector<std::pair<int, int>> sizes;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), image); it != std::sregex_iterator(); ++it) {
      sizes.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    }
    ASSERT_EQ(static_cast<int>(sizes.size()), display->Layout().rows) << row.size.cellWidth << "x" << row.size.cellHeight;
    for (const auto& [width, lines] : sizes) EXPECT_EQ(width, row.width);
    EXPECT_EQ(sizes.back().second, row.lastBandLines) << row.size.cellWidth << "x" << row.size.cellHeight;
    EXPECT_EQ(out.find(",c="), std::string::npos);
  }
}

TEST(TerminalCapabilities, RepliesChooseThePictureProtocol) {
  struct Row {
    const char* what;
    std::string replies;
    std::string_view asked;
    std::string_view want;
  };
  const Row rows[] = {
      {"kitty answers OK", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "", "kitty"},
      {"kitty refuses", "\x1b_Gi=31;ENOTSUPPORTED\x1b\\\x1b[?62;c", "", "blocks"},
      {"sixel in device attributes", "\x1b[?62;4;22c", "", "sixel"},
      {"class 4 is not sixel", "\x1b[?4;6c", "", "blocks"},
      {"tmux", "\x1b[?1;2c", "", "blocks"},
      {"no answer", "", "", "blocks"},
      {"asked for blocks", "\x1b_Gi=31;OK\x1b\\", "blocks", "blocks"},
      {"asked for sixel", "", "sixel", "sixel"},
      {"asked for kitty", "", "kitty", "kitty"},
  };
  for (const Row& row : rows) {
    const auto display = std::make_unique<TerminalDisplay>(StandardProtocols());
    display->Choose(row.asked, ReadReplies(row.replies));
    EXPECT_EQ(display->Protocol().Name(), row.want) << row.what;
  }
}

TEST(TerminalCapabilities, ReadsTheCellSizeAndTheEndOfTheReplies) {
  const TerminalReplies replies = ReadReplies("q\x1b[6;20;10t\x1b[?62;4c");
  EXPECT_EQ(replies.cellWidth, 10);
  EXPECT_EQ(replies.cellHeight, 20);
  EXPECT_TRUE(replies.deviceAttributes);
  EXPECT_FALSE(ReadReplies("\x1b[6;20;10t").deviceAttributes);
}

TEST(TerminalCapabilities, NoKittyQueryInsideAMultiplexer) {
  struct Row {
    const char *term, *tmux, *sty;
    bool want;
  };
  const Row rows[] = {
      {"xterm-kitty", nullptr, nullptr, true},
      {"xterm-256color", nullptr, nullptr, true},
      {nullptr, nullptr, nullptr, true},
      {"tmux-256color", nullptr, nullptr, false},
      {"screen-256color", nullptr, nullptr, false},
      {"xterm-256color", "/tmp/tmux-0/default,1,0", nullptr, false},
      {"xterm", nullptr, "1234.pts-0.host", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(KittyQueryWanted(row.term, row.tmux, row.sty), row.want) << (row.term ? row.term : "(no TERM)");
  }
}

TEST(TerminalCapabilities, ReadsTheWidthOfAnAmbiguousCharacter) {
  // The box-drawing line written at column 1 of row 2 left the cursor at
  // column 2 (one cell) or 3 (two).
  EXPECT_FALSE(ReadReplies("\x1b[2;2R\x1b[?62c").ambiguousWide);
  EXPECT_TRUE(ReadReplies("\x1b[2;3R\x1b[?62c").ambiguousWide);
  EXPECT_FALSE(ReadReplies("\x1b[1;3R\x1b[?62c").ambiguousWide);  // another report
}

TEST(TerminalCapabilities, ReadsTheLargestSixelImage) {
  struct Row {
    const char* replies;
    int width, height;
  };
  const Row rows[] = {
      {"\x1b[?2;0;1000;1000S\x1b[?63;4c", 1000, 1000},
      {"\x1b[?2;0;4096;2160S\x1b[?63;4c", 4096, 2160},
      // A failure status, another item, or no answer: xterm's default.
      {"\x1b[?2;3;0S\x1b[?63;4c", 1000, 1000},
      {"\x1b[?1;0;256S\x1b[?63;4c", 1000, 1000},
      {"\x1b[?63;4c", 1000, 1000},
  };
  for (const Row& row : rows) {
    const TerminalReplies replies = ReadReplies(row.replies);
    EXPECT_EQ(SixelWidthLimit(replies), row.width) << row.replies + 1;
    EXPECT_EQ(SixelHeightLimit(replies), row.height) << row.replies + 1;
    EXPECT_TRUE(replies.sixel);
  }
}

}  // namespace
}  // namespace host::terminal
