// Drawing the screen in a terminal: where the picture goes for the
// terminal's size, the picture as 24-bit colour half blocks, as a kitty
// graphics image or as sixels, and the text layer as terminal characters
// over a picture too small to show its dots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text_screen.h"

namespace host::terminal {

enum class PictureMode { kKitty, kSixel, kBlocks };

// Where the 640 x 400 picture goes, in cells of the terminal and in its own
// pixels (half blocks: one a column, two a row; else the image's dots).
struct PictureLayout {
  int left = 0, top = 0;      // first cell, 0-based
  int columns = 0, rows = 0;  // cells it covers
  int width = 0, height = 0;  // its pixels
  int cellWidth = 1, cellHeight = 2;  // pixels of one cell
  // Fewer pixels than the screen's: the text layer's dots would be lost, so
  // its characters are drawn as terminal characters instead.
  bool reduced = false;
};

// Fits the picture, keeping its shape, into a terminal of columns x rows
// cells of cellWidth x cellHeight pixels: whole scales when it fits at
// least once, else reduced. Half blocks have cells of 1 x 2 pixels.
PictureLayout FitPicture(int columns, int rows, int cellWidth, int cellHeight);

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

// Draws the picture (layout.width x layout.height pixels) as upper half
// blocks: each cell's foreground the upper pixel, its background the lower.
void DrawHalfBlocks(const std::vector<uint32_t>& pixels, const PictureLayout& layout, Grid& grid);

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
};
CursorPlace TextCursorPlace(const platform::TextScreen& text, const PictureLayout& layout);

// The output that turns the terminal from showing before into showing now;
// with before empty (of another size), every cell of now, except with
// skipDefault the cells in the terminal's own colours that hold a blank.
std::string GridUpdate(const Grid& now, const Grid& before, bool skipDefault);

// A kitty graphics protocol image (id 1, replacing the one before) of
// width x height pixels placed over the layout's cells under the text.
std::string KittyImage(const std::vector<uint32_t>& pixels, int width, int height, const PictureLayout& layout);

// A sixel image of width x height pixels at the layout's first cell.
std::string SixelImage(const std::vector<uint32_t>& pixels, int width, int height, const PictureLayout& layout);

}  // namespace host::terminal
