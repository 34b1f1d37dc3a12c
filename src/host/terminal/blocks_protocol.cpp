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
  for (int shift : {16, 8, 0}) mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return mean;
}

class BlocksProtocol final : public PictureProtocol {
 public:
  std::string_view Name() const override { return "blocks"; }
  CapabilitySet Needs() const override { return 0; }
  bool DrawnBy(const TerminalReplies&) const override { return true; }
  PictureLayout Fit(const TerminalSize& size, const TerminalReplies&) const override {
    return FitPicture(size.columns, size.rows, 1, 2, size.rows);
  }
  bool TextAlwaysAsCharacters() const override { return true; }
  double FrameGapMs() const override { return kFrameGapMs; }

  std::string Changes(const PictureLayout& layout, PictureUpdate& update) override {
    const std::vector<uint32_t> pixels = Resample(update.frame.pixels.data(), layout.width, layout.height, true);
    DrawHalfBlocks(pixels, layout, update.grid, update.ambiguousWide);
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
      const int x = column, upper = 2 * row, lower = std::min(2 * row + 1, layout.height - 1);
      Cell& cell = grid.At(layout.left + column, layout.top + row);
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

}  // namespace host::terminal
