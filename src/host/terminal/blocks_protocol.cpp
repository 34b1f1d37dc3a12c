/*
 * Turns a frame into coloured character cells. Changes resamples it to the layout's size, writes
 * half blocks into the grid, lays the text layer over them and returns what GridUpdate makes of
 * the new and the shown grid. That order matters, as DrawHalfBlocks resets each cell it covers and
 * would wipe text drawn earlier. For layouts with larger cells, DrawPictureRowsAsHalfBlocks first
 * averages each half cell to one pixel, then hands the result to DrawHalfBlocks.
 */
#include "blocks_protocol.h"

#include <algorithm>

namespace host::terminal {
namespace {

constexpr char kUpperHalfBlock[] = "\u2580";
// Frames a second sent at most: a fade then shows fewer steps, at the
// right times.
constexpr double kFrameGapMs = 1000.0 / 30;

uint32_t MeanOfTwo(uint32_t a, uint32_t b) {
  uint32_t mean = 0;
  // Each channel is halved on its own, rounding down, so no carry reaches its neighbour: FFh and
  // 00h give 7Fh.
  for (int shift : {16, 8, 0}) mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return mean;
}

// The mean of the picture's pixels x0..x1 x y0..y1 (ends excluded), black
// where there are none.
uint32_t MeanOf(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1) {
  uint64_t red = 0, green = 0, blue = 0, count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
      red += p >> 16, green += (p >> 8) & 0xFF, blue += p & 0xFF, ++count;
    }
  }
  if (count == 0) return 0;
  return static_cast<uint32_t>(((red / count) << 16) | ((green / count) << 8) | (blue / count));
}

class BlocksProtocol final : public PictureProtocol {
 public:
  std::string_view Name() const override { return "blocks"; }
  CapabilitySet Needs() const override { return 0; }
  bool DrawnBy(const TerminalReplies&) const override { return true; }
  PictureLayout Fit(const TerminalSize& size, const TerminalReplies&) const override {
    // A cell counts as 1 x 2 pixels whatever the font's size, so 80 x 25 cells offer 80 x 50
    // pixels.
    return FitPicture(size.columns, size.rows, 1, 2);
  }
  bool TextAlwaysAsCharacters() const override { return true; }
  double FrameGapMs() const override { return kFrameGapMs; }

  std::string Changes(const PictureLayout& layout, PictureUpdate& update) override {
    const std::vector<uint32_t> pixels = Resample(update.frame.pixels.data(), layout.width, layout.height, true);
    // Without Unicode the half block cannot be sent, so the blank cells in mean colours serve
    // there too.
    DrawHalfBlocks(pixels, layout, update.grid, update.ambiguousWide || !update.unicode);
    DrawTextLayer(update.text, layout, CellColours(pixels, layout), update.grid);
    return GridUpdate(update.grid, update.shown, update.ambiguousWide);
  }
  void Forget() override {}
};

}  // namespace

std::unique_ptr<PictureProtocol> MakeBlocksProtocol() { return std::make_unique<BlocksProtocol>(); }

void DrawHalfBlocks(const std::vector<uint32_t>& pixels, const PictureLayout& layout, Grid& grid,
                    bool ambiguousWide) {
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      // An odd height leaves the last row no lower pixel, so the upper one is used twice: with
      // height 5, row 2 takes 4 and 4.
      const int x = column, upper = 2 * row, lower = std::min(2 * row + 1, layout.height - 1);
      Cell& cell = grid.At(layout.left + column, layout.top + row);
      // The blank-cell branch sets no glyph and relies on this reset to clear an earlier one.
      cell = Cell{};
      const uint32_t upperRgb = pixels[static_cast<size_t>(upper) * layout.width + x];
      const uint32_t lowerRgb = pixels[static_cast<size_t>(lower) * layout.width + x];
      if (ambiguousWide) {
        cell.background = MeanOfTwo(upperRgb, lowerRgb);
        cell.defaultBackground = false;
        continue;
      }
      cell.glyph = kUpperHalfBlock;
      cell.foreground = upperRgb;
      cell.background = lowerRgb;
      cell.defaultForeground = cell.defaultBackground = false;
    }
  }
}

void DrawPictureRowsAsHalfBlocks(const std::vector<uint32_t>& pixels, const PictureLayout& layout, int firstRow,
                                 Grid& grid, bool ambiguousWide) {
  PictureLayout halves = layout;
  halves.top = layout.top + firstRow;
  halves.rows = layout.rows - firstRow;
  halves.width = layout.columns, halves.height = 2 * halves.rows;
  // Leaves before a negative row count could be cast to a huge vector size.
  if (halves.rows <= 0) return;
  std::vector<uint32_t> means(static_cast<size_t>(halves.width) * halves.height);
  for (int row = 0; row < halves.rows; ++row) {
    const int top = (firstRow + row) * layout.cellHeight;
    // An odd cell height gives the lower half the extra row: 15 splits into 7 and 8. Past the
    // picture's edge the clamps leave an empty range, which MeanOf turns black.
    const int middle = std::min(layout.height, top + layout.cellHeight / 2);
    const int bottom = std::min(layout.height, top + layout.cellHeight);
    for (int column = 0; column < halves.width; ++column) {
      const int x0 = std::min(layout.width, column * layout.cellWidth);
      const int x1 = std::min(layout.width, x0 + layout.cellWidth);
      means[static_cast<size_t>(2 * row) * halves.width + column] = MeanOf(pixels, layout.width, x0, top, x1, middle);
      means[static_cast<size_t>(2 * row + 1) * halves.width + column] =
          MeanOf(pixels, layout.width, x0, middle, x1, bottom);
    }
  }
  DrawHalfBlocks(means, halves, grid, ambiguousWide);
}

}  // namespace host::terminal
