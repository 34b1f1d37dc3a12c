/*
 * Checks how host::Composite turns planes, palette, text cells and time into one 640 by 400 frame.
 * A test writes machine state directly, composites, and compares single pixels as RRGGBB hex
 * strings. Machine and frame belong to the fixture, so what one Composite call was given stays in
 * force for the next call in the same test unless the test changes it. The starting state leaves
 * palette entry 0 grey and the cursor and function key line off, so a blank cell over clear planes
 * reads as grey.
 */
#include "compositor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "font.h"
#include "test_host.h"

namespace {

using host::Frame;
using host::ScanlineChoice;

constexpr uint32_t kGrey = 0x445566;  // palette entry 0 in these tests: g 5, r 4, b 6
// One step lasts about 425.4 ms. Apart from time 0, the tests sample half way through a step (1.5,
// 2.5 and so on), so rounding at a step boundary cannot change the result.
constexpr double kBlinkStepMs = 24 * 1000.0 / 56.42;

// Comparing colours as hex text makes a failure print them as RRGGBB instead of a decimal number.
std::string Hex(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", rgb);
  return text;
}

class CompositorTest : public ::testing::Test {
 protected:
  CompositorTest() : frame_(std::make_unique<Frame>()) {
    platform::GraphicsHardware& graphics = machine().graphics;
    graphics.analogMode = true;
    graphics.graphicsShown = true;
    graphics.palette[0] = {5, 4, 6};
    // Both would paint over text cells that the tests expect to be blank.
    machine().text.cursorShown = false;
    machine().text.functionKeyLineShown = false;
  }

  platform::Machine& machine() { return test_.machine(); }

  // Gives dot (x, y) of plane line y the colour number.
  void SetPlaneDot(int x, int y, int colour) {
    // A plane line is 80 bytes with the leftmost dot in the top bit. Dot (10, 3) is therefore byte
    // 3 * 80 + 1 = 241, bit 0x20.
    const size_t offset = static_cast<size_t>(y) * 80 + static_cast<size_t>(x / 8);
    for (int k = 0; k < 4; ++k) {
      uint8_t& byte = machine().graphics.planes[static_cast<size_t>(k)][offset];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      // Bit k of the colour number goes to plane k, and a 0 bit is cleared too, so a dot drawn
      // earlier is replaced and not merged. Colour 5 sets planes 0 and 2 and clears 1 and 3.
      byte = (colour >> k & 1) ? (byte | bit) : (byte & ~bit);
    }
  }

  void PutCell(int column, int row, uint16_t word, uint8_t attribute) {
    const int index = platform::TextScreen::Index(column, row);
    machine().text.characters[static_cast<size_t>(index)] = word;
    machine().text.attributes[static_cast<size_t>(index)] = attribute;
  }

  uint32_t Pixel(int x, int y) const { return frame_->pixels[static_cast<size_t>(y) * host::kScreenWidth + x]; }

  // Reuses the same frame on each call, so a later expectation in a test also shows that the old
  // picture was overwritten.
  const Frame& Composite(double nowMs = 0, ScanlineChoice scanlines = ScanlineChoice::kBlank) {
    host::Composite(machine(), nowMs, scanlines, *frame_);
    return *frame_;
  }

  testing_host::TestMachine test_;
  std::unique_ptr<Frame> frame_;
};

// A dot that is set and one that is clear in the glyph of 'A', as (x, y) in its cell.
struct GlyphDots {
  int setX, setY, clearX, clearY;
};

// Searches rows 0 to 14 and columns 1 to 7 only. The underline and vertical line attributes light
// the cell's bottom-left dot, so the bottom row and left column are left out to keep these two
// dots clear of the lines. A coordinate stays -1 when no such dot is found.
GlyphDots DotsOfA() {
  const host::HalfGlyph& glyph = host::Font::Shared().Half('A');
  GlyphDots dots{-1, -1, -1, -1};
  for (int y = 0; y < 15; ++y) {
    for (int x = 1; x < 8; ++x) {
      const bool set = glyph[static_cast<size_t>(y)] & (0x80 >> x);
      if (set && dots.setX < 0) dots.setX = x, dots.setY = y;
      if (!set && dots.clearX < 0) dots.clearX = x, dots.clearY = y;
    }
  }
  return dots;
}

// Palette entries are stored green, red, blue, while pixels are red, green, blue. Entry 5 has red
// 8, green F and blue 1; times 17 that is 88h, FFh and 11h. The second dot is the last one of the
// screen, at the end of the plane.
TEST_F(CompositorTest, PlanesSelectTheAnalogPaletteScaledBySeventeen) {
  machine().text.shown = false;
  machine().graphics.palette[5] = {0xF, 0x8, 0x1};   // green, red, blue
  machine().graphics.palette[12] = {0x0, 0xF, 0xA};
  SetPlaneDot(10, 3, 5);
  SetPlaneDot(639, 399, 12);
  Composite();
  EXPECT_EQ(Hex(Pixel(10, 3)), "88FF11");
  EXPECT_EQ(Hex(Pixel(639, 399)), "FF00AA");
  EXPECT_EQ(Hex(Pixel(11, 3)), Hex(kGrey));
}

// Plane 0 gives blue, plane 1 red and plane 2 green. Plane 3 has no effect here: 10 is 8 + 2 and
// shows red like 2, and 15 shows white like 7.
TEST_F(CompositorTest, DigitalModeShowsTheEightColoursOfPlanesZeroToTwo) {
  machine().text.shown = false;
  machine().graphics.analogMode = false;
  const struct {
    int colour;
    uint32_t want;
  } cases[] = {{0, 0x000000}, {1, 0x0000FF}, {2, 0xFF0000}, {4, 0x00FF00}, {5, 0x00FFFF}, {7, 0xFFFFFF},
               {10, 0xFF0000}, {15, 0xFFFFFF}};
  for (int i = 0; i < 8; ++i) SetPlaneDot(i, 0, cases[i].colour);
  Composite();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Hex(Pixel(i, 0)), Hex(cases[i].want)) << "colour number " << cases[i].colour;
  }
}

// Black must replace the grey of palette entry 0 as well as the dot that was drawn, so both are
// looked at.
TEST_F(CompositorTest, GraphicsLayerOffShowsBlack) {
  machine().text.shown = false;
  machine().graphics.palette[3] = {0xF, 0xF, 0xF};
  SetPlaneDot(100, 100, 3);
  machine().graphics.graphicsShown = false;
  Composite();
  EXPECT_EQ(Hex(Pixel(100, 100)), "000000");
  EXPECT_EQ(Hex(Pixel(0, 0)), "000000");
}

TEST_F(CompositorTest, TwoHundredLinesBlankOrDoubleTheOddRasterLines) {
  machine().text.shown = false;
  machine().graphics.lines200 = true;
  machine().graphics.palette[9] = {0x1, 0x2, 0x3};
  SetPlaneDot(7, 1, 9);    // plane line 1: raster lines 2 and 3
  SetPlaneDot(7, 199, 9);  // the last plane line shown: raster 398 and 399
  SetPlaneDot(7, 200, 9);  // below the picture of 200 lines: never shown
  Composite(0, ScanlineChoice::kBlank);
  EXPECT_EQ(Hex(Pixel(7, 2)), "221133");
  EXPECT_EQ(Hex(Pixel(7, 3)), "000000");
  EXPECT_EQ(Hex(Pixel(7, 1)), "000000");
  EXPECT_EQ(Hex(Pixel(7, 0)), Hex(kGrey));
  EXPECT_EQ(Hex(Pixel(7, 398)), "221133");
  EXPECT_EQ(Hex(Pixel(7, 399)), "000000");
  Composite(0, ScanlineChoice::kDouble);
  EXPECT_EQ(Hex(Pixel(7, 2)), "221133");
  EXPECT_EQ(Hex(Pixel(7, 3)), "221133");
  EXPECT_EQ(Hex(Pixel(7, 4)), Hex(kGrey));
  EXPECT_EQ(Hex(Pixel(7, 399)), "221133");
}

TEST_F(CompositorTest, TextAttributesColourTheCellOverTheGraphics) {
  const GlyphDots dots = DotsOfA();
  ASSERT_GE(dots.setX, 0);
  ASSERT_GE(dots.clearX, 0);
  // The attribute bits as these rows use them: 01h shows the character, 04h reverses, 08h
  // underlines, 10h draws the vertical line, and 20h, 40h and 80h add blue, red and green. So C1h
  // is red plus green, yellow, and E0h without bit 01h hides the character; E4h shows that reverse
  // does not bring it back.
  struct Case {
    const char* what;
    uint8_t attribute;
    uint32_t glyphDot, otherDot, bottomLeft;  // what a set dot, a clear dot and the cell's bottom-left dot show
  };
  const Case cases[] = {
      {"white", 0xE1, 0xFFFFFF, kGrey, kGrey},
      {"blue", 0x21, 0x0000FF, kGrey, kGrey},
      {"red", 0x41, 0xFF0000, kGrey, kGrey},
      {"green", 0x81, 0x00FF00, kGrey, kGrey},
      {"yellow", 0xC1, 0xFFFF00, kGrey, kGrey},
      {"cyan", 0xA1, 0x00FFFF, kGrey, kGrey},
      {"reverse white", 0xE5, kGrey, 0xFFFFFF, 0xFFFFFF},
      {"secret", 0xE0, kGrey, kGrey, kGrey},
      {"secret reverse", 0xE4, kGrey, kGrey, kGrey},
      {"underline", 0xE9, 0xFFFFFF, kGrey, 0xFFFFFF},
      {"vertical line", 0xF1, 0xFFFFFF, kGrey, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    PutCell(3, 2, 'A', c.attribute);
    Composite();
    // A cell is 8 by 16 dots, so column 3, row 2 begins at dot (24, 32).
    const int x = 3 * 8, y = 2 * 16;
    EXPECT_EQ(Hex(Pixel(x + dots.setX, y + dots.setY)), Hex(c.glyphDot)) << c.what << ": a dot of the glyph";
    EXPECT_EQ(Hex(Pixel(x + dots.clearX, y + dots.clearY)), Hex(c.otherDot)) << c.what << ": a dot beside it";
    EXPECT_EQ(Hex(Pixel(x, y + 15)), Hex(c.bottomLeft)) << c.what << ": the bottom-left dot";
  }
}

// The character is hidden in step 3 of each group of four counted from time 0, hence the gaps at
// 3.5 and 7.5. The steady neighbour shows that the attribute, not the clock alone, decides.
TEST_F(CompositorTest, BlinkHidesTheCharacterInOneStepOfFour) {
  const GlyphDots dots = DotsOfA();
  PutCell(0, 0, 'A', 0xE3);  // white, blinking
  PutCell(1, 0, 'A', 0xE1);  // white, steady
  const struct {
    double ms;
    bool shown;
  } cases[] = {
      {0, true}, {kBlinkStepMs * 1.5, true}, {kBlinkStepMs * 2.5, true}, {kBlinkStepMs * 3.5, false},
      {kBlinkStepMs * 4.5, true}, {kBlinkStepMs * 7.5, false},
  };
  for (const auto& c : cases) {
    Composite(c.ms);
    EXPECT_EQ(Hex(Pixel(dots.setX, dots.setY)), Hex(c.shown ? 0xFFFFFF : kGrey)) << "at " << c.ms << " ms";
    EXPECT_EQ(Hex(Pixel(8 + dots.setX, dots.setY)), "FFFFFF") << "steady character at " << c.ms << " ms";
  }
}

// The cursor is shown in even steps and hidden in odd ones, twice the pace of a blinking
// character. The cell holds a blank with a green attribute, so lit corners must come from the
// cursor, which takes the cell's colour.
TEST_F(CompositorTest, TheCursorIsABlockThatTogglesEveryStep) {
  machine().text.cursorShown = true;
  machine().text.cursorColumn = 5;
  machine().text.cursorRow = 4;
  PutCell(5, 4, 0x20, 0x81);  // green blank
  const struct {
    double ms;
    bool shown;
  } cases[] = {{0, true}, {kBlinkStepMs * 1.5, false}, {kBlinkStepMs * 2.5, true}, {kBlinkStepMs * 3.5, false}};
  for (const auto& c : cases) {
    Composite(c.ms);
    const uint32_t want = c.shown ? 0x00FF00 : kGrey;
    EXPECT_EQ(Hex(Pixel(5 * 8, 4 * 16)), Hex(want)) << "top-left at " << c.ms << " ms";
    EXPECT_EQ(Hex(Pixel(5 * 8 + 7, 4 * 16 + 15)), Hex(want)) << "bottom-right at " << c.ms << " ms";
  }
  machine().text.cursorShown = false;
  Composite(0);
  EXPECT_EQ(Hex(Pixel(5 * 8, 4 * 16)), Hex(kGrey)) << "a hidden cursor";
}

TEST_F(CompositorTest, ADoubleByteCharacterSpansTwoCells) {
  // 漢 is JIS 3441h: its cell word is 14h | 41h << 8 in both cells.
  const uint16_t word = (0x34 - 0x20) | (0x41 << 8);
  PutCell(10, 6, word, 0xE1);
  PutCell(11, 6, word, 0xE1);
  Composite();
  const host::FullGlyph& glyph = host::Font::Shared().Full(0x3441);
  // Without this, a missing glyph would let the loop below pass by comparing the hollow box with
  // itself.
  ASSERT_NE(glyph, host::Font::FullPlaceholder());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The top bit of a row is the leftmost of 16 dots. Dots 0 to 7 fall in cell 10 and 8 to 15
      // in cell 11; since both cells hold the same word, the compositor must work out which half
      // to draw.
      const bool set = glyph[static_cast<size_t>(y)] & (0x8000 >> x);
      EXPECT_EQ(Hex(Pixel(80 + x, 96 + y)), Hex(set ? 0xFFFFFF : kGrey)) << "dot " << x << ", " << y;
    }
  }
}

TEST_F(CompositorTest, FunctionKeyLineShowsOnRowTwentyFiveWhileOn) {
  // The cell itself is blank, so white here can only come from the label, and grey returns once
  // the line is off.
  PutCell(4, 24, 0x20, 0xE1);
  machine().text.functionKeyLineShown = true;
  Composite();
  // The first label begins in column 4, in reverse.
  EXPECT_EQ(Hex(Pixel(4 * 8, 24 * 16)), "FFFFFF");
  machine().text.functionKeyLineShown = false;
  Composite();
  EXPECT_EQ(Hex(Pixel(4 * 8, 24 * 16)), Hex(kGrey));
}

// The first check proves that the block was visible, so grey afterwards means the text layer was
// dropped.
TEST_F(CompositorTest, TextLayerOffShowsOnlyTheGraphics) {
  PutCell(0, 0, 0x87, 0xE1);  // the full block
  Composite();
  EXPECT_EQ(Hex(Pixel(0, 0)), "FFFFFF");
  machine().text.shown = false;
  Composite();
  EXPECT_EQ(Hex(Pixel(0, 0)), Hex(kGrey));
}

}  // namespace
