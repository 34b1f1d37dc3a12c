// Drawing the screen in a terminal, whatever the picture protocol: where
// the picture goes for the terminal's size, and the text layer as terminal
// characters over a picture too small to show its dots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_screen.h"

namespace host::terminal {

// An image size that no terminal limits.
inline constexpr int kNoImageLimit = 1 << 20;

// Where the 640 x 400 picture goes, in cells of the terminal and in its own
// pixels (half blocks: one a column, two a row; else the image's dots), and
// where the text layer's characters go when they are drawn as terminal
// characters.
struct PictureLayout {
  int left = 0, top = 0;      // first cell, 0-based
  int columns = 0, rows = 0;  // cells it covers
  int width = 0, height = 0;  // its pixels
  int cellWidth = 1, cellHeight = 2;  // pixels of one cell
  // Fewer pixels than the screen's: the text layer's dots would be lost, so
  // its characters are drawn as terminal characters instead.
  bool reduced = false;

  // Text column c shows in terminal column textLeft + c, for c below
  // textColumns; text row r in terminal row textTop + r, for r below
  // textRows. Each character has a cell of its own and the rows stand
  // together, as on the screen: a narrow terminal cuts the rows at the
  // right, a low one shows the rows from the top.
  int textLeft = 0, textColumns = 0;
  int textTop = 0, textRows = 0;
};

// Fits the picture, keeping its shape, into a terminal of columns x rows
// cells of cellWidth x cellHeight pixels, the image at most maxWidth x
// maxHeight pixels (what the terminal draws of one image): whole scales
// when it fits at least once, the text inside the image; else (or always,
// with Scaling::kReduced) reduced, the text then drawn as characters, so
// the picture takes exactly the cells of the text's 25 rows (or what the
// terminal has of them), each row of cells over its own 16-dot band of the
// screen, and at least the text's 80 columns. Half blocks have cells of
// 1 x 2 pixels.
enum class Scaling { kWholeWhereItFits, kReduced };
PictureLayout FitPicture(int columns, int rows, int cellWidth, int cellHeight, int maxWidth = kNoImageLimit,
                         int maxHeight = kNoImageLimit, Scaling scaling = Scaling::kWholeWhereItFits);

// The terminal cell of text cell (column, row); false when the terminal has
// no room for it.
bool TerminalCellOfText(const PictureLayout& layout, int column, int row, int& terminalColumn, int& terminalRow);

// A 640 x 400 frame resampled to width x height: each pixel the mean of the
// frame's pixels under it (average) or the one at its centre (which keeps
// the frame's few colours, for sixels).
std::vector<uint32_t> Resample(const uint32_t* frame, int width, int height, bool average);

// One terminal cell as drawn.
struct Cell {
  std::string glyph = " ";  // UTF-8; empty for the right half of a wide character
  uint32_t foreground = 0;  // 0x00RRGGBB
  uint32_t background = 0;
  // The terminal's own colours; its own background is see-through over a
  // kitty image.
  bool defaultForeground = true;
  bool defaultBackground = true;
  bool underline = false;
  bool blink = false;

  bool operator==(const Cell&) const = default;
};

struct Grid {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;

  Grid() = default;
  Grid(int columns, int rows) : columns(columns), rows(rows), cells(static_cast<size_t>(columns) * rows) {}
  Cell& At(int column, int row) { return cells[static_cast<size_t>(row) * columns + column]; }
  const Cell& At(int column, int row) const { return cells[static_cast<size_t>(row) * columns + column]; }
};

// The picture's colour under each cell of the layout, row by row.
std::vector<uint32_t> CellColours(const std::vector<uint32_t>& pixels, const PictureLayout& layout);

// Draws the text layer's visible characters over the picture's cells, in
// their attribute colours; reverse cells take the attribute colour as their
// background. cellColours (from CellColours) gives the picture behind each
// cell, or is empty to leave the terminal's background (over a kitty image).
void DrawTextLayer(const platform::TextScreen& text, const PictureLayout& layout,
                   const std::vector<uint32_t>& cellColours, Grid& grid);

// Where the text layer's cursor shows in the terminal, when it shows.
struct CursorPlace {
  bool shown = false;
  int column = 0, row = 0;

  bool operator==(const CursorPlace&) const = default;
};
CursorPlace TextCursorPlace(const platform::TextScreen& text, const PictureLayout& layout);

// The output that turns the terminal from showing before into showing now;
// with before empty (of another size), every cell of now.
// A double-width character takes its two cells however the terminal draws
// it: ambiguousWide says whether the terminal draws East Asian ambiguous
// characters two cells wide, else they get a joining right half; the
// cursor is placed anew after every one.
std::string GridUpdate(const Grid& now, const Grid& before, bool ambiguousWide);

// Appends the sequence that moves the cursor to a cell, 0-based.
void AppendCursorMove(std::string& out, int column, int row);

}  // namespace host::terminal
