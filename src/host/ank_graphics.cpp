#include "ank_graphics.h"

#include <cstddef>

namespace host {
namespace {

// How a graphic character is drawn. Lines run through column 3 and row 7,
// the middle of the cell, so that neighbouring characters join up.
enum class Shape {
  kLowerBlock,        // the lower n eighths filled
  kLeftBlock,         // the left n eighths filled
  kUpperEighth,       // the top eighth
  kRightEighth,       // the rightmost column
  kLines,             // single lines from the middle: n = up 1, down 2, left 4, right 8
  kDoubleHorizontal,  // two horizontal lines: n = the same directions; up/down add a single vertical line
  kArc,               // a rounded corner: n = the two directions it joins
  kTriangle,          // a filled half cell: n = the corner it fills: 0 lower right, 1 lower left, 2 upper right, 3 upper left
  kDiagonal,          // n = 1 rising, 2 falling, 3 both
  kPicture,           // the 16 rows of picture n below
  kKanji,             // comes from the font
};

constexpr int kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

struct AnkGraphic {
  uint8_t code;
  char32_t unicode;
  Shape shape;
  int n;
};

constexpr AnkGraphic kGraphics[] = {
    {0x1C, U'→', Shape::kPicture, 0},
    {0x1D, U'←', Shape::kPicture, 1},
    {0x1E, U'↑', Shape::kPicture, 2},
    {0x1F, U'↓', Shape::kPicture, 3},
    {0x80, U'▁', Shape::kLowerBlock, 1},
    {0x81, U'▂', Shape::kLowerBlock, 2},
    {0x82, U'▃', Shape::kLowerBlock, 3},
    {0x83, U'▄', Shape::kLowerBlock, 4},
    {0x84, U'▅', Shape::kLowerBlock, 5},
    {0x85, U'▆', Shape::kLowerBlock, 6},
    {0x86, U'▇', Shape::kLowerBlock, 7},
    {0x87, U'█', Shape::kLowerBlock, 8},
    {0x88, U'▏', Shape::kLeftBlock, 1},
    {0x89, U'▎', Shape::kLeftBlock, 2},
    {0x8A, U'▍', Shape::kLeftBlock, 3},
    {0x8B, U'▌', Shape::kLeftBlock, 4},
    {0x8C, U'▋', Shape::kLeftBlock, 5},
    {0x8D, U'▊', Shape::kLeftBlock, 6},
    {0x8E, U'▉', Shape::kLeftBlock, 7},
    {0x8F, U'┼', Shape::kLines, kUp | kDown | kLeft | kRight},
    {0x90, U'┴', Shape::kLines, kUp | kLeft | kRight},
    {0x91, U'┬', Shape::kLines, kDown | kLeft | kRight},
    {0x92, U'┤', Shape::kLines, kUp | kDown | kLeft},
    {0x93, U'├', Shape::kLines, kUp | kDown | kRight},
    {0x94, U'▔', Shape::kUpperEighth, 0},
    {0x95, U'─', Shape::kLines, kLeft | kRight},
    {0x96, U'│', Shape::kLines, kUp | kDown},
    {0x97, U'▕', Shape::kRightEighth, 0},
    {0x98, U'┌', Shape::kLines, kDown | kRight},
    {0x99, U'┐', Shape::kLines, kDown | kLeft},
    {0x9A, U'└', Shape::kLines, kUp | kRight},
    {0x9B, U'┘', Shape::kLines, kUp | kLeft},
    {0x9C, U'╭', Shape::kArc, kDown | kRight},
    {0x9D, U'╮', Shape::kArc, kDown | kLeft},
    {0x9E, U'╰', Shape::kArc, kUp | kRight},
    {0x9F, U'╯', Shape::kArc, kUp | kLeft},
    {0xE0, U'═', Shape::kDoubleHorizontal, kLeft | kRight},
    {0xE1, U'╞', Shape::kDoubleHorizontal, kUp | kDown | kRight},
    {0xE2, U'╪', Shape::kDoubleHorizontal, kUp | kDown | kLeft | kRight},
    {0xE3, U'╡', Shape::kDoubleHorizontal, kUp | kDown | kLeft},
    {0xE4, U'◢', Shape::kTriangle, 0},
    {0xE5, U'◣', Shape::kTriangle, 1},
    {0xE6, U'◥', Shape::kTriangle, 2},
    {0xE7, U'◤', Shape::kTriangle, 3},
    {0xE8, U'♠', Shape::kPicture, 4},
    {0xE9, U'♥', Shape::kPicture, 5},
    {0xEA, U'♦', Shape::kPicture, 6},
    {0xEB, U'♣', Shape::kPicture, 7},
    {0xEC, U'●', Shape::kPicture, 8},
    {0xED, U'○', Shape::kPicture, 9},
    {0xEE, U'╱', Shape::kDiagonal, 1},
    {0xEF, U'╲', Shape::kDiagonal, 2},
    {0xF0, U'╳', Shape::kDiagonal, 3},
    {0xF1, U'円', Shape::kKanji, 0},
    {0xF2, U'年', Shape::kKanji, 0},
    {0xF3, U'月', Shape::kKanji, 0},
    {0xF4, U'日', Shape::kKanji, 0},
    {0xF5, U'時', Shape::kKanji, 0},
    {0xF6, U'分', Shape::kKanji, 0},
    {0xF7, U'秒', Shape::kKanji, 0},
};

// The pictures, 16 rows each from the top, bit 7 the leftmost dot.
constexpr HalfGlyph kPictures[] = {
    {0, 0, 0, 0, 0x10, 0x18, 0xFC, 0xFE, 0xFC, 0x18, 0x10, 0, 0, 0, 0, 0},              // right arrow
    {0, 0, 0, 0, 0x08, 0x18, 0x3F, 0x7F, 0x3F, 0x18, 0x08, 0, 0, 0, 0, 0},              // left arrow
    {0, 0, 0x18, 0x3C, 0x7E, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0, 0},  // up arrow
    {0, 0, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0xFF, 0x7E, 0x3C, 0x18, 0, 0},  // down arrow
    {0, 0, 0, 0x10, 0x38, 0x7C, 0xFE, 0xFE, 0xFE, 0x54, 0x10, 0x38, 0, 0, 0, 0},        // spade
    {0, 0, 0, 0, 0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0, 0, 0, 0, 0},              // heart
    {0, 0, 0, 0x10, 0x38, 0x7C, 0xFE, 0xFE, 0x7C, 0x38, 0x10, 0, 0, 0, 0, 0},           // diamond
    {0, 0, 0x38, 0x7C, 0x38, 0xD6, 0xFE, 0xD6, 0x10, 0x38, 0, 0, 0, 0, 0, 0},           // club
    {0, 0, 0, 0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C, 0, 0, 0, 0, 0},           // black circle
    {0, 0, 0, 0x3C, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3C, 0, 0, 0, 0, 0},           // white circle
};

constexpr int kLineColumn = 3;
constexpr int kLineRow = 7;

const AnkGraphic* Find(uint8_t code) {
  for (const AnkGraphic& graphic : kGraphics) {
    if (graphic.code == code) return &graphic;
  }
  return nullptr;
}



void Dot(HalfGlyph& dots, int x, int y) {
  if (x >= 0 && x < 8 && y >= 0 && y < 16) dots[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
}
void VerticalLine(HalfGlyph& dots, int x, int top, int bottom) {
  for (int y = top; y <= bottom; ++y) Dot(dots, x, y);
}
void HorizontalLine(HalfGlyph& dots, int y, int left, int right) {
  for (int x = left; x <= right; ++x) Dot(dots, x, y);
}

void DrawLines(HalfGlyph& dots, int directions) {
  if (directions & kUp) VerticalLine(dots, kLineColumn, 0, kLineRow);
  if (directions & kDown) VerticalLine(dots, kLineColumn, kLineRow, 15);
  if (directions & kLeft) HorizontalLine(dots, kLineRow, 0, kLineColumn);
  if (directions & kRight) HorizontalLine(dots, kLineRow, kLineColumn, 7);
}

// The double lines lie one row above and below the middle row; a vertical
// line, when there is one, runs the full height and the double lines start
// at it.
void DrawDoubleHorizontal(HalfGlyph& dots, int directions) {
  const bool vertical = directions & (kUp | kDown);
  if (vertical) VerticalLine(dots, kLineColumn, 0, 15);
  const int left = (directions & kLeft) ? 0 : kLineColumn;
  const int right = (directions & kRight) ? 7 : kLineColumn;
  HorizontalLine(dots, kLineRow - 1, left, right);
  HorizontalLine(dots, kLineRow + 1, left, right);
}

// A rounded corner: the two lines stop short of the middle and a diagonal
// dot joins them.
void DrawArc(HalfGlyph& dots, int directions) {
  const int dy = (directions & kDown) ? 1 : -1;
  const int dx = (directions & kRight) ? 1 : -1;
  if (dy > 0) {
    VerticalLine(dots, kLineColumn, kLineRow + 2, 15);
  } else {
    VerticalLine(dots, kLineColumn, 0, kLineRow - 2);
  }
  if (dx > 0) {
    HorizontalLine(dots, kLineRow, kLineColumn + 2, 7);
  } else {
    HorizontalLine(dots, kLineRow, 0, kLineColumn - 2);
  }
  Dot(dots, kLineColumn + dx, kLineRow + dy);
}

void DrawTriangle(HalfGlyph& dots, int corner) {
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Dot centres in cell units: across u, down v, each 0 to 1.
      const double u = (x + 0.5) / 8, v = (y + 0.5) / 16;
      const bool filled = corner == 0 ? u + v >= 1 : corner == 1 ? v >= u : corner == 2 ? u >= v : u + v <= 1;
      if (filled) Dot(dots, x, y);
    }
  }
}

void DrawDiagonal(HalfGlyph& dots, int which) {
  for (int y = 0; y < 16; ++y) {
    if (which & 1) Dot(dots, (15 - y) / 2, y);
    if (which & 2) Dot(dots, y / 2, y);
  }
}

}  // namespace

char32_t AnkGraphicUnicode(uint8_t code) {
  const AnkGraphic* graphic = Find(code);
  return graphic != nullptr ? graphic->unicode : 0;
}

bool DrawAnkGraphic(uint8_t code, HalfGlyph* dots) {
  const AnkGraphic* graphic = Find(code);
  if (graphic == nullptr || graphic->shape == Shape::kKanji) return false;
  HalfGlyph& out = *dots;
  out.fill(0);
  switch (graphic->shape) {
    case Shape::kLowerBlock:
      for (int y = 16 - 2 * graphic->n; y < 16; ++y) HorizontalLine(out, y, 0, 7);
      break;
    case Shape::kLeftBlock:
      for (int x = 0; x < graphic->n; ++x) VerticalLine(out, x, 0, 15);
      break;
    case Shape::kUpperEighth:
      HorizontalLine(out, 0, 0, 7);
      HorizontalLine(out, 1, 0, 7);
      break;
    case Shape::kRightEighth: VerticalLine(out, 7, 0, 15); break;
    case Shape::kLines: DrawLines(out, graphic->n); break;
    case Shape::kDoubleHorizontal: DrawDoubleHorizontal(out, graphic->n); break;
    case Shape::kArc: DrawArc(out, graphic->n); break;
    case Shape::kTriangle: DrawTriangle(out, graphic->n); break;
    case Shape::kDiagonal: DrawDiagonal(out, graphic->n); break;
    case Shape::kPicture: out = kPictures[graphic->n]; break;
    case Shape::kKanji: return false;
  }
  return true;
}

}  // namespace host
