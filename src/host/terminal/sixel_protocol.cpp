#include "sixel_protocol.h"

#include <algorithm>
#include <span>

#include "blocks_protocol.h"

namespace host::terminal {
namespace {

// Frames a second sent at most: a fade then shows fewer steps, at the
// right times.
constexpr double kFrameGapMs = 1000.0 / 15;

// The colours of a sixel image, each a register, and each pixel's register.
struct SixelColours {
  std::vector<uint32_t> rgb;   // by register number, in the order they first appear
  std::vector<uint8_t> index;  // a pixel's register; valid while there are 256 or fewer
};

// The registers of the image's colours, each colour kept to the bits of
// mask; stops counting once there are more than 256.
SixelColours RegistersOf(std::span<const uint32_t> image, uint32_t mask) {
  SixelColours colours;
  colours.index.resize(image.size());
  size_t last = 0;
  for (size_t i = 0; i < image.size(); ++i) {
    const uint32_t rgb = image[i] & mask;
    // Neighbours mostly share a colour: try the last one first.
    if (last >= colours.rgb.size() || colours.rgb[last] != rgb) {
      last = std::find(colours.rgb.begin(), colours.rgb.end(), rgb) - colours.rgb.begin();
      if (last == colours.rgb.size()) {
        colours.rgb.push_back(rgb);
        if (colours.rgb.size() > 256) return colours;
      }
    }
    colours.index[i] = static_cast<uint8_t>(last);
  }
  return colours;
}

// Appends count sixels of one symbol, as a repeat where that is shorter.
void AppendRun(std::string& out, int count, char symbol) {
  if (count > 3) {
    out += "!" + std::to_string(count) + symbol;
  } else if (count > 0) {
    out.append(static_cast<size_t>(count), symbol);
  }
}

class SixelProtocol final : public PictureProtocol {
 public:
  std::string_view Name() const override { return "sixel"; }
  CapabilitySet Needs() const override { return Capability::kCellSize | Capability::kSixelLimit; }
  bool DrawnBy(const TerminalReplies& replies) const override { return replies.sixel; }
  CapabilitySet AskedAgainOnResize() const override { return Needs(); }
  // Sixel terminals draw no image on their last row: xterm cuts it off
  // there, or scrolls the screen for it. A picture at a whole scale keeps
  // off that row; a reduced one keeps every text row over its own band, and
  // the band on the last row is drawn in half blocks.
  PictureLayout Fit(const TerminalSize& size, const TerminalReplies& replies) const override {
    const int maxWidth = SixelWidthLimit(replies), maxHeight = SixelHeightLimit(replies);
    const PictureLayout whole =
        FitPicture(size.columns, size.rows - 1, size.cellWidth, size.cellHeight, maxWidth, maxHeight);
    if (!whole.reduced) return whole;
    return FitPicture(size.columns, size.rows, size.cellWidth, size.cellHeight, maxWidth, maxHeight, Scaling::kReduced);
  }
  double FrameGapMs() const override { return kFrameGapMs; }

  std::string Changes(const PictureLayout& layout, PictureUpdate& update) override {
    std::vector<uint32_t> pixels = Resample(update.frame.pixels.data(), layout.width, layout.height, false);
    DrawPictureRowsAsHalfBlocks(pixels, layout, SixelImageRows(layout, update.grid.rows), update.grid,
                                update.ambiguousWide || !update.unicode);
    if (update.textAsCharacters) DrawTextLayer(update.text, layout, CellColours(pixels, layout), update.grid);
    std::string out = ChangedRows(layout, pixels, update);
    shown_ = std::move(pixels);
    return out;
  }
  void Forget() override { shown_.clear(); }

 private:
  // The sixel rows whose pixels or characters changed, drawn again with
  // the characters over them (a sixel image replaces the characters under
  // it, and characters its dots), then the other characters that changed.
  std::string ChangedRows(const PictureLayout& layout, const std::vector<uint32_t>& pixels,
                          const PictureUpdate& update) const {
    const Grid& grid = update.grid;
    const Grid& shownGrid = update.shown;
    const bool drawn = shown_.size() == pixels.size() && shownGrid.columns == grid.columns &&
                       shownGrid.rows == grid.rows;
    Grid before = drawn ? shownGrid : Grid(grid.columns, grid.rows);
    const int imageRows = SixelImageRows(layout, grid.rows);
    std::vector<bool> redraw(static_cast<size_t>(imageRows), !drawn);
    for (int row = 0; drawn && row < imageRows; ++row) {
      const size_t first = static_cast<size_t>(row) * layout.cellHeight * layout.width;
      const size_t end = std::min(pixels.size(), first + static_cast<size_t>(layout.cellHeight) * layout.width);
      const auto cells = grid.cells.begin() + static_cast<ptrdiff_t>(layout.top + row) * grid.columns;
      const auto shownCells = shownGrid.cells.begin() + static_cast<ptrdiff_t>(layout.top + row) * grid.columns;
      redraw[row] = !std::equal(pixels.begin() + static_cast<ptrdiff_t>(first), pixels.begin() + static_cast<ptrdiff_t>(end),
                                shown_.begin() + static_cast<ptrdiff_t>(first)) ||
                    !std::equal(cells, cells + grid.columns, shownCells);
    }
    std::string out;
    for (int row = 0; row < imageRows;) {
      if (!redraw[row]) {
        ++row;
        continue;
      }
      int end = row;
      while (end < imageRows && redraw[end]) {
        // Under the image the terminal's own blank cells show its dots.
        for (int column = 0; column < grid.columns; ++column) before.At(column, layout.top + end) = Cell{};
        ++end;
      }
      out += SixelRows(pixels, layout, row, end - row);
      row = end;
    }
    return out + GridUpdate(grid, before, update.ambiguousWide);
  }

  std::vector<uint32_t> shown_;  // the pixels the image shows
};

}  // namespace

std::unique_ptr<PictureProtocol> MakeSixelProtocol() { return std::make_unique<SixelProtocol>(); }

int SixelImageRows(const PictureLayout& layout, int terminalRows) {
  return std::clamp(terminalRows - 1 - layout.top, 0, layout.rows);
}

std::string SixelRows(const std::vector<uint32_t>& pixels, const PictureLayout& layout, int firstRow, int rowCount) {
  const int width = layout.width;
  const int y0 = std::min(layout.height, firstRow * layout.cellHeight);
  const int height = std::min(layout.height, (firstRow + rowCount) * layout.cellHeight) - y0;
  if (height <= 0) return {};
  const std::span<const uint32_t> image(pixels.data() + static_cast<size_t>(y0) * width,
                                        static_cast<size_t>(height) * width);
  // Registers for the colours the image has: a frame has at most the 16 of
  // the palette, the 8 of the text and black, but take no more than 256.
  SixelColours colours = RegistersOf(image, 0xFFFFFF);
  if (colours.rgb.size() > 256) colours = RegistersOf(image, 0xE0E0C0);  // 3-3-2 bits: 256 colours at most

  std::string out;
  AppendCursorMove(out, layout.left, layout.top + firstRow);
  out += "\x1bP0;1q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (size_t index = 0; index < colours.rgb.size(); ++index) {
    const uint32_t rgb = colours.rgb[index];
    out += "#" + std::to_string(index) + ";2;" + std::to_string(((rgb >> 16) * 100 + 127) / 255) + ";" +
           std::to_string((((rgb >> 8) & 0xFF) * 100 + 127) / 255) + ";" + std::to_string(((rgb & 0xFF) * 100 + 127) / 255);
  }
  // Each sixel line of six dots: the sixels of every colour, made in one
  // pass over its pixels, then each colour present as one run-length line.
  // No line feed follows the last, which would take the cursor below the
  // image.
  std::vector<uint8_t> bits(colours.rgb.size() * width);
  std::vector<bool> present(colours.rgb.size());
  const int lastLine = (height - 1) / 6;
  for (int line = 0; line <= lastLine; ++line) {
    std::fill(bits.begin(), bits.end(), 0);
    std::fill(present.begin(), present.end(), false);
    for (int k = 0; k < 6; ++k) {
      const int y = line * 6 + k;
      if (y >= height) break;
      const uint8_t* row = &colours.index[static_cast<size_t>(y) * width];
      for (int x = 0; x < width; ++x) {
        bits[static_cast<size_t>(row[x]) * width + x] |= static_cast<uint8_t>(1u << k);
        present[row[x]] = true;
      }
    }
    bool firstColour = true;
    for (size_t index = 0; index < colours.rgb.size(); ++index) {
      if (!present[index]) continue;
      if (!firstColour) out += '$';
      firstColour = false;
      out += "#" + std::to_string(index);
      const uint8_t* dots = &bits[index * width];
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && dots[x + run] == dots[x]) ++run;
        AppendRun(out, run, static_cast<char>(63 + dots[x]));
        x += run;
      }
    }
    if (line < lastLine) out += '-';
  }
  return out + "\x1b\\";
}

}  // namespace host::terminal
