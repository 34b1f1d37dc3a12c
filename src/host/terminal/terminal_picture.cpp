#include "terminal_picture.h"

#include <algorithm>
#include <cmath>

#include "compositor.h"
#include "east_asian_width.h"
#include "terminal_wide_characters.h"
#include "text_cells.h"

namespace host::terminal {
namespace {

uint32_t Mean(const uint32_t* pixels, int stride, int x0, int y0, int x1, int y1) {
  uint64_t red = 0, green = 0, blue = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * stride + x];
      red += p >> 16, green += (p >> 8) & 0xFF, blue += p & 0xFF;
    }
  }
  const uint64_t count = static_cast<uint64_t>(x1 - x0) * (y1 - y0);
  if (count == 0) return 0;
  return static_cast<uint32_t>(((red / count) << 16) | ((green / count) << 8) | (blue / count));
}

void AppendNumber(std::string& out, unsigned value) { out += std::to_string(value); }

void AppendColour(std::string& out, const char* prefix, uint32_t rgb) {
  out += prefix;
  AppendNumber(out, rgb >> 16);
  out += ';';
  AppendNumber(out, (rgb >> 8) & 0xFF);
  out += ';';
  AppendNumber(out, rgb & 0xFF);
}

// The look a cell is drawn with: its cell without the glyph.
Cell StyleOf(const Cell& cell) {
  Cell style = cell;
  style.glyph.clear();
  return style;
}

// Turns the terminal's style from `from` into `to`. A reset stands in a
// sequence of its own and colours follow it in their own: some terminals
// (mlterm) misread a reset joined to 24-bit colours in one sequence. The
// reset is sent only where `to` takes something away: a default colour,
// underline or blink.
void AppendStyleChange(std::string& out, const Cell& from, const Cell& to) {
  const bool reset = (to.defaultForeground && !from.defaultForeground) ||
                     (to.defaultBackground && !from.defaultBackground) || (from.underline && !to.underline) ||
                     (from.blink && !to.blink);
  const Cell& now = reset ? Cell{} : from;
  if (reset) out += "\x1b[0m";
  std::string parameters;
  const auto add = [&](std::string_view parameter) {
    if (!parameters.empty()) parameters += ';';
    parameters += parameter;
  };
  if (!to.defaultForeground && (now.defaultForeground || now.foreground != to.foreground)) {
    std::string colour;
    AppendColour(colour, "38;2;", to.foreground);
    add(colour);
  }
  if (!to.defaultBackground && (now.defaultBackground || now.background != to.background)) {
    std::string colour;
    AppendColour(colour, "48;2;", to.background);
    add(colour);
  }
  if (to.underline && !now.underline) add("4");
  if (to.blink && !now.blink) add("5");
  if (!parameters.empty()) out += "\x1b[" + parameters + 'm';
}

// Moves the cursor to a column of the row it is on.
void AppendColumnMove(std::string& out, int column) {
  out += "\x1b[";
  AppendNumber(out, column + 1);
  out += 'G';
}

// Places the text layer's characters in the layout's cells: the 80 columns
// side by side, centred on a picture wide enough, else from its left edge
// and cut at the right; the 25 rows one a row from the picture's top, as
// many as the terminal has.
void PlaceText(PictureLayout& layout, int terminalRows) {
  layout.textColumns = std::min(pc98::kTextColumns, layout.columns);
  layout.textLeft = layout.left + (layout.columns - layout.textColumns) / 2;
  layout.textTop = layout.top;
  layout.textRows = std::min(pc98::kTextRows, terminalRows - layout.top);
}

}  // namespace

void AppendCursorMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

PictureLayout FitPicture(int columns, int rows, int cellWidth, int cellHeight, int maxWidth, int maxHeight,
                         Scaling scaling) {
  PictureLayout layout;
  layout.cellWidth = std::max(1, cellWidth);
  layout.cellHeight = std::max(1, cellHeight);
  const int availableWidth = std::min(columns * layout.cellWidth, maxWidth);
  const int availableHeight = std::min(rows * layout.cellHeight, maxHeight);
  const int whole = scaling == Scaling::kReduced ? 0 : std::min(availableWidth / kScreenWidth, availableHeight / kScreenHeight);
  if (whole >= 1) {
    layout.width = kScreenWidth * whole, layout.height = kScreenHeight * whole;
  } else {
    layout.reduced = true;
    // The text's rows in whole cells, so that each text row has the 16
    // lines of its band under it and no cell is half picture and half
    // blank; fewer where the terminal or its image limit is lower.
    const int textRows = std::min(pc98::kTextRows, rows);
    layout.height = std::min(textRows * layout.cellHeight, availableHeight / layout.cellHeight * layout.cellHeight);
    layout.width = std::min(availableWidth, static_cast<int>(std::lround(layout.height * double{kScreenWidth} /
                                                                         kScreenHeight)));
    // At least the cells of the text's columns, a little out of shape where
    // the terminal's cells are narrower than the screen's.
    const int textColumns = std::min(pc98::kTextColumns, columns);
    layout.width = std::max(layout.width, std::min(availableWidth, textColumns * layout.cellWidth));
  }
  if (layout.width < 1 || layout.height < 1) return PictureLayout{};
  layout.columns = (layout.width + layout.cellWidth - 1) / layout.cellWidth;
  layout.rows = (layout.height + layout.cellHeight - 1) / layout.cellHeight;
  layout.left = (columns - layout.columns) / 2;
  layout.top = (rows - layout.rows) / 2;
  PlaceText(layout, rows);
  return layout;
}

bool TerminalCellOfText(const PictureLayout& layout, int column, int row, int& terminalColumn, int& terminalRow) {
  if (column < 0 || column >= layout.textColumns || row < 0 || row >= layout.textRows) return false;
  terminalColumn = layout.textLeft + column;
  terminalRow = layout.textTop + row;
  return true;
}

std::vector<uint32_t> Resample(const uint32_t* frame, int width, int height, bool average) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * kScreenHeight / height;
    const int y1 = std::max(y0 + 1, (y + 1) * kScreenHeight / height);
    for (int x = 0; x < width; ++x) {
      uint32_t& pixel = out[static_cast<size_t>(y) * width + x];
      if (average) {
        const int x0 = x * kScreenWidth / width;
        const int x1 = std::max(x0 + 1, (x + 1) * kScreenWidth / width);
        pixel = Mean(frame, kScreenWidth, x0, y0, x1, y1);
      } else {
        const int cx = (2 * x + 1) * kScreenWidth / (2 * width), cy = (2 * y + 1) * kScreenHeight / (2 * height);
        pixel = frame[static_cast<size_t>(cy) * kScreenWidth + cx];
      }
    }
  }
  return out;
}

std::vector<uint32_t> CellColours(const std::vector<uint32_t>& pixels, const PictureLayout& layout) {
  std::vector<uint32_t> colours(static_cast<size_t>(layout.columns) * layout.rows);
  for (int row = 0; row < layout.rows; ++row) {
    for (int column = 0; column < layout.columns; ++column) {
      const int x0 = column * layout.cellWidth, y0 = row * layout.cellHeight;
      const int x1 = std::min(layout.width, x0 + layout.cellWidth), y1 = std::min(layout.height, y0 + layout.cellHeight);
      colours[static_cast<size_t>(row) * layout.columns + column] = Mean(pixels.data(), layout.width, x0, y0, x1, y1);
    }
  }
  return colours;
}

void DrawTextLayer(const platform::TextScreen& text, const PictureLayout& layout,
                   const std::vector<uint32_t>& cellColours, Grid& grid) {
  if (!text.shown || layout.columns == 0) return;
  for (int row = 0; row < layout.textRows; ++row) {
    const DisplayedRow displayed = DisplayedTextRow(text, row);
    // Blanks between a row's first and last characters are drawn too, so
    // the words of a line read (and copy) as a line.
    int firstInk = pc98::kTextColumns, lastInk = -1;
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      if (platform::TextAttribute{displayed.attributes[column]}.Visible() && CellUtf8(displayed.words[column]) != " ") {
        firstInk = std::min(firstInk, column), lastInk = column;
      }
    }
    for (int column = 0; column < layout.textColumns; ++column) {
      if (displayed.parts[column] == CellPart::kRightHalf) continue;
      const platform::TextAttribute attribute{displayed.attributes[column]};
      if (!attribute.Visible()) continue;
      Cell cell;
      cell.glyph = CellUtf8(displayed.words[column]);
      const bool insideLine = column > firstInk && column < lastInk;
      if (cell.glyph == " " && !insideLine && !attribute.Reverse() && !attribute.Underline()) continue;
      const bool wide = displayed.parts[column] == CellPart::kLeftHalf;
      // A double-width character shows whole or not at all.
      if (wide && column + 1 >= layout.textColumns) continue;
      int terminalColumn = 0, terminalRow = 0;
      TerminalCellOfText(layout, column, row, terminalColumn, terminalRow);

      const uint32_t ink = DigitalRgb(attribute.Colour());
      // Over a kitty image, or below the picture, the terminal's own
      // background shows behind the glyph.
      const bool seeThrough = cellColours.empty() || terminalRow - layout.top >= layout.rows;
      const uint32_t behind =
          seeThrough ? 0
                     : cellColours[static_cast<size_t>(terminalRow - layout.top) * layout.columns +
                                   (terminalColumn - layout.left)];
      // Reverse fills the cell with the colour; the glyph's dots show what
      // is behind.
      cell.foreground = attribute.Reverse() ? behind : ink;
      cell.background = attribute.Reverse() ? ink : behind;
      cell.defaultForeground = false;
      cell.defaultBackground = seeThrough && !attribute.Reverse();
      cell.underline = attribute.Underline();
      cell.blink = attribute.Blink();
      grid.At(terminalColumn, terminalRow) = cell;
      if (wide) {
        Cell rightHalf = cell;
        rightHalf.glyph.clear();
        grid.At(terminalColumn + 1, terminalRow) = rightHalf;
      }
    }
  }
}

CursorPlace TextCursorPlace(const platform::TextScreen& text, const PictureLayout& layout) {
  if (!text.shown || !text.cursorShown || layout.columns == 0) return {};
  const int column = std::clamp(text.cursorColumn, 0, pc98::kTextColumns - 1);
  const int row = std::clamp(text.cursorRow, 0, pc98::kTextRows - 1);
  CursorPlace place;
  place.shown = TerminalCellOfText(layout, column, row, place.column, place.row);
  return place;
}

std::string GridUpdate(const Grid& now, const Grid& before, bool ambiguousWide) {
  const bool compare = before.columns == now.columns && before.rows == now.rows;
  std::string out;
  // Every update, and the clearing of the screen before the first, leaves
  // the terminal's style plain.
  const Cell plain = StyleOf(Cell{});
  Cell style = plain;
  // Where the terminal's cursor is; -1 where it is not known.
  int cursorColumn = -1, cursorRow = -1;
  for (int row = 0; row < now.rows; ++row) {
    for (int column = 0; column < now.columns; ++column) {
      const Cell& cell = now.At(column, row);
      if (cell.glyph.empty()) continue;  // the right half of a wide character, drawn with its left
      const bool wide = column + 1 < now.columns && now.At(column + 1, row).glyph.empty();
      if (compare && cell == before.At(column, row) && (!wide || now.At(column + 1, row) == before.At(column + 1, row))) {
        continue;
      }
      // A terminal that draws ambiguous characters wide may paint only the
      // glyph's own cell with the narrow glyph a font has for them (xterm
      // -cjk_width): the right cell is painted first, with a blank.
      const bool paintRightFirst = wide && ambiguousWide && !DrawnWideEverywhere(cell.glyph);
      const int firstColumn = paintRightFirst ? column + 1 : column;
      if (cursorRow != row) {
        AppendCursorMove(out, firstColumn, row);
      } else if (cursorColumn != firstColumn) {
        AppendColumnMove(out, firstColumn);
      }
      const Cell cellStyle = StyleOf(cell);
      AppendStyleChange(out, style, cellStyle);
      style = cellStyle;
      if (paintRightFirst) {
        out += ' ';
        AppendColumnMove(out, column);
      }
      out += cell.glyph;
      cursorRow = row, cursorColumn = column + 1;
      if (wide) {
        if (!ambiguousWide && !DrawnWideEverywhere(cell.glyph)) out += JoiningRightHalf(cell.glyph);
        // Whatever width the terminal gave it, what follows goes to its
        // own column.
        cursorColumn = -1;
      }
    }
  }
  if (style != plain) out += "\x1b[0m";
  return out;
}

}  // namespace host::terminal
