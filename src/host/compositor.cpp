#include "compositor.h"

#include <cmath>

#include "font.h"
#include "present_pace.h"
#include "text_cells.h"

namespace host {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// Blink runs a cycle of four steps; a blinking character is hidden in the
// last step, and the cursor shows in every other step.
constexpr int kBlinkSteps = 4;
constexpr int kBlinkHiddenStep = 3;

// The 16 colours the planes select: the analog palette registers (levels
// 0-15 scaled by 17), or in digital mode the 8 colours of planes 0-2.
std::array<uint32_t, 16> GraphicsColours(const platform::GraphicsHardware& graphics) {
  std::array<uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    if (graphics.analogMode) {
      const auto& entry = graphics.palette[static_cast<size_t>(i)];  // green, red, blue
      const uint32_t green = (entry[0] & 0x0F) * 17u, red = (entry[1] & 0x0F) * 17u, blue = (entry[2] & 0x0F) * 17u;
      colours[static_cast<size_t>(i)] = red << 16 | green << 8 | blue;
    } else {
      colours[static_cast<size_t>(i)] = DigitalRgb(i & 7);
    }
  }
  return colours;
}

void DrawPlaneLine(const platform::GraphicsHardware& graphics, const std::array<uint32_t, 16>& colours, int planeLine,
                   uint32_t* out) {
  const size_t offset = static_cast<size_t>(planeLine) * (kScreenWidth / 8);
  for (int byte = 0; byte < kScreenWidth / 8; ++byte) {
    const uint8_t p0 = graphics.planes[0][offset + byte], p1 = graphics.planes[1][offset + byte];
    const uint8_t p2 = graphics.planes[2][offset + byte], p3 = graphics.planes[3][offset + byte];
    for (int bit = 7; bit >= 0; --bit) {
      const int colour = ((p0 >> bit) & 1) | ((p1 >> bit) & 1) << 1 | ((p2 >> bit) & 1) << 2 | ((p3 >> bit) & 1) << 3;
      *out++ = colours[static_cast<size_t>(colour)];
    }
  }
}

// In 200-line mode plane line y is raster line 2y; the odd raster lines
// stay black, or with kDouble repeat the line above.
void DrawGraphics(const platform::GraphicsHardware& graphics, ScanlineChoice scanlines, Frame& frame) {
  if (!graphics.graphicsShown) {
    frame.pixels.fill(0);
    return;
  }
  const std::array<uint32_t, 16> colours = GraphicsColours(graphics);
  for (int y = 0; y < kScreenHeight; ++y) {
    uint32_t* row = &frame.pixels[static_cast<size_t>(y) * kScreenWidth];
    if (!graphics.lines200) {
      DrawPlaneLine(graphics, colours, y, row);
    } else if (y % 2 == 0 || scanlines == ScanlineChoice::kDouble) {
      DrawPlaneLine(graphics, colours, y / 2, row);
    } else {
      std::fill(row, row + kScreenWidth, 0u);
    }
  }
}

struct BlinkPhase {
  bool blinkHidden;
  bool cursorVisible;
};

BlinkPhase BlinkPhaseAt(double nowMs) {
  const long long frame = static_cast<long long>(std::floor(nowMs * pc98::kFrameHz / 1000.0));
  const int step = static_cast<int>((frame / kFramesPerBlinkStep) % kBlinkSteps);
  return {step == kBlinkHiddenStep, step % 2 == 0};
}

// The 16 dot rows of one cell's character, 8 dots each.
HalfGlyph CellDots(const Font& font, uint16_t word, CellPart part) {
  if (part == CellPart::kHalfWidth) return font.Half(static_cast<uint8_t>(word));
  const FullGlyph& full = font.Full(JisOfWord(word));
  HalfGlyph half{};
  const int shift = part == CellPart::kLeftHalf ? 8 : 0;
  for (size_t y = 0; y < 16; ++y) half[y] = static_cast<uint8_t>(full[y] >> shift);
  return half;
}

// What of the cell shows in the character's colour, after its attribute.
HalfGlyph AttributedDots(HalfGlyph dots, platform::TextAttribute attribute, BlinkPhase phase) {
  if (!attribute.Visible()) {
    dots.fill(0);
    return dots;
  }
  if (attribute.Blink() && phase.blinkHidden) dots.fill(0);
  if (attribute.Underline()) dots[kCellHeight - 1] = 0xFF;
  if (attribute.VerticalLine()) {
    for (uint8_t& row : dots) row |= 0x80;
  }
  if (attribute.Reverse()) {
    for (uint8_t& row : dots) row = static_cast<uint8_t>(~row);
  }
  return dots;
}

void DrawCell(const HalfGlyph& dots, uint32_t colour, int column, int row, Frame& frame) {
  for (int y = 0; y < kCellHeight; ++y) {
    uint32_t* out = &frame.pixels[static_cast<size_t>(row * kCellHeight + y) * kScreenWidth +
                                  static_cast<size_t>(column * kCellWidth)];
    const uint8_t bits = dots[static_cast<size_t>(y)];
    for (int x = 0; x < kCellWidth; ++x) {
      if (bits & (0x80 >> x)) out[x] = colour;
    }
  }
}

void DrawText(const platform::TextScreen& text, double nowMs, Frame& frame) {
  const Font& font = Font::Shared();
  const BlinkPhase phase = BlinkPhaseAt(nowMs);
  for (int row = 0; row < pc98::kTextRows; ++row) {
    const DisplayedRow cells = DisplayedTextRow(text, row);
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      const size_t cell = static_cast<size_t>(column);
      const platform::TextAttribute attribute{cells.attributes[cell]};
      HalfGlyph dots = AttributedDots(CellDots(font, cells.words[cell], cells.parts[cell]), attribute, phase);
      // The cursor is a full block that blinks over its cell.
      const bool cursorHere = text.cursorShown && phase.cursorVisible && column == text.cursorColumn &&
                              row == text.cursorRow;
      if (cursorHere) dots.fill(0xFF);
      DrawCell(dots, DigitalRgb(attribute.Colour()), column, row, frame);
    }
  }
}

}  // namespace

void Composite(const platform::Machine& machine, double nowMs, ScanlineChoice scanlines, Frame& frame) {
  DrawGraphics(machine.graphics, scanlines, frame);
  if (machine.text.shown) DrawText(machine.text, nowMs, frame);
}

void CompositeGraphics(const platform::Machine& machine, ScanlineChoice scanlines, Frame& frame) {
  DrawGraphics(machine.graphics, scanlines, frame);
}

uint32_t DigitalRgb(int colour) {
  return ((colour & 2) ? 0xFF0000u : 0) | ((colour & 4) ? 0x00FF00u : 0) | ((colour & 1) ? 0x0000FFu : 0);
}

}  // namespace host
