/*
 * Turns a decoded picture into the image to show or save. Render first plans the output rows as
 * pointers into the picture's own pixels, then picks the palette, and last copies the rows out as
 * palette indices, or as colours when the indices would not fit a byte. ToRgba takes either form
 * and spreads it to four bytes a pixel. The plan borrows the picture's memory, so the picture must
 * stay unchanged until the rows are copied.
 */
#include "render.h"

#include <algorithm>
#include <cstring>

namespace magtool {

namespace {

constexpr Rgb kBlack{0, 0, 0};

std::vector<Rgb> ShownPalette(const DecodedPicture& picture, PaletteMode mode) {
  // kAuto treats the palette as register values except in a 256-colour picture; the conversion
  // works on a copy.
  const bool registers = mode == PaletteMode::kRegisters || (mode == PaletteMode::kAuto && !picture.colours256);
  std::vector<Rgb> shown = picture.palette;
  if (registers) {
    for (Rgb& colour : shown) colour = RegisterColour(colour);
  }
  return shown;
}

// The image's rows: each a row of source colour numbers, or null for a
// black raster line between the lines of a 200-line picture.
struct RowPlan {
  int width = 0;
  std::vector<const uint8_t*> rows;
};

RowPlan PlanRows(const DecodedPicture& picture, const RenderOptions& options) {
  RowPlan plan;
  const uint8_t* source = options.screen ? picture.screen.data() : picture.pixels.data();
  plan.width = options.screen ? kScreenWidth : picture.width;
  // A 200-line display shows plane lines 0 to 199 only.
  int lines = options.screen ? (picture.lines200 ? kScreenLines / 2 : kScreenLines) : picture.height;
  for (int y = 0; y < lines; ++y) {
    // Rows lie without padding: at width 640, row 2 starts at byte 1280. The cast keeps the
    // product out of int.
    const uint8_t* row = source + static_cast<size_t>(y) * plan.width;
    plan.rows.push_back(row);
    if (!picture.lines200) continue;
    if (options.lines == LineMode::kDouble) plan.rows.push_back(row);
    // The blank follows its line, so 200 lines give 400 rows and the last one is black.
    if (options.lines == LineMode::kBlank) plan.rows.push_back(nullptr);
  }
  return plan;
}

bool NeedsBlack(const RowPlan& plan) {
  return std::find(plan.rows.begin(), plan.rows.end(), nullptr) != plan.rows.end();
}

}  // namespace

IndexedImage Render(const DecodedPicture& picture, const RenderOptions& options) {
  const RowPlan plan = PlanRows(picture, options);
  IndexedImage image;
  image.width = plan.width;
  image.height = static_cast<int>(plan.rows.size());
  image.palette = ShownPalette(picture, options.palette);
  const size_t width = plan.width;

  size_t black = 0;
  if (NeedsBlack(plan)) {
    // Searches the palette as shown, after any register conversion. Without a black, 16 colours
    // become 17 and black is number 16; appending leaves the picture's own numbers valid.
    black = std::find(image.palette.begin(), image.palette.end(), kBlack) - image.palette.begin();
    if (black == image.palette.size()) image.palette.push_back(kBlack);
  }
  if (image.palette.size() > 256) {
    // A full 256-colour palette without black, with blank lines: too many
    // colours for indices, so the rows are given as colours.
    image.rgb.reserve(width * plan.rows.size());
    for (const uint8_t* row : plan.rows) {
      for (size_t x = 0; x < width; ++x) image.rgb.push_back(row ? image.palette[row[x]] : kBlack);
    }
    return image;
  }
  image.indices.resize(width * plan.rows.size());
  uint8_t* out = image.indices.data();
  for (const uint8_t* row : plan.rows) {
    if (row) {
      std::memcpy(out, row, width);
    } else {
      std::memset(out, static_cast<int>(black), width);
    }
    out += width;
  }
  return image;
}

std::vector<uint8_t> ToRgba(const IndexedImage& image) {
  const size_t count = static_cast<size_t>(image.width) * image.height;
  std::vector<uint8_t> rgba(4 * count);
  // Has to be tested first: an image given as colours can carry 257 palette entries, one more than
  // the lookup table below holds.
  if (!image.rgb.empty()) {
    for (size_t i = 0; i < count; ++i) {
      const Rgb c = image.rgb[i];
      const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
      std::memcpy(&rgba[4 * i], bytes, 4);
    }
    return rgba;
  }
  // Covers each value a byte index can take; numbers beyond the palette stay zero, which is
  // transparent black.
  uint32_t lookup[256] = {};
  for (size_t i = 0; i < image.palette.size(); ++i) {
    const Rgb c = image.palette[i];
    const uint8_t bytes[4] = {c.r, c.g, c.b, 255};
    std::memcpy(&lookup[i], bytes, 4);
  }
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < count; ++i, out += 4) std::memcpy(out, &lookup[image.indices[i]], 4);
  return rgba;
}

}  // namespace magtool
