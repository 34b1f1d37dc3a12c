/*
 * Makes MAG pictures for the tests and reads back what reaches the screen. The encoder cuts a
 * picture into 4-pixel units and looks for an equal unit nearby to copy; the copy flags go to flag
 * A and flag B as changes from the line above, and units without a match go to the pixel area. The
 * result stays in separate parts, so a test can alter one before Serialise joins them. If an area
 * changes its size, SetOffsets has to run again for the header to match.
 */
#include "mag_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace mag_fixture {

// The high nibble is the left pixel: 0x3A gives 3, then 10.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> pixels;
  for (uint8_t byte : bytes) {
    pixels.push_back(byte >> 4);
    pixels.push_back(byte & 15);
  }
  return pixels;
}
namespace {

// Copy distances of flag nibbles 1 to 15, as (units to the left, lines up).
struct Distance {
  int dx, dy;
};
// The index is the flag nibble: 5 copies from one unit to the left on the line above. Entry 0 is
// never used as a distance, since nibble 0 means that the unit is stored.
constexpr Distance kDistances[16] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},
                                     {2, 2}, {0, 4}, {1, 4}, {2, 4}, {0, 8}, {1, 8}, {2, 8}, {0, 16}};

// The picture cut into 4-pixel units over whole 8-pixel columns: unit j of
// line y holds its four colour numbers in one 16-bit value, leftmost pixel in
// the top nibble.
class UnitGrid {
 public:
  explicit UnitGrid(const Picture& picture) : picture_(picture) {
    firstColumn_ = picture.x0 >> 3;
    const int x1 = picture.x0 + picture.width - 1;
    // Both edges are widened to whole columns: x0 = 5 with width 10 ends at x = 14 and takes
    // columns 0 and 1, which is 16 pixels.
    columns_ = picture.width > 0 ? (x1 >> 3) - firstColumn_ + 1 : 0;
  }
  int columns() const { return columns_; }
  int lines() const { return picture_.height; }

  uint16_t Unit(int j, int y) const {
    uint16_t unit = 0;
    // Pixels 1, 2, 3, 4 become 0x1234.
    for (int i = 0; i < 4; ++i) unit = static_cast<uint16_t>(unit << 4 | PixelAt(firstColumn_ * 8 + 4 * j + i, y));
    return unit;
  }

  // The first nibble whose copy source, inside the picture, holds the same
  // unit; 0 when none does.
  uint8_t CopyNibble(int j, int y) const {
    const uint16_t unit = Unit(j, y);
    for (uint8_t n = 1; n < 16; ++n) {
      const Distance d = kDistances[n];
      // Every distance leads left or up, so the source is a unit that a decoder reading in order
      // already has.
      if (j - d.dx >= 0 && y - d.dy >= 0 && Unit(j - d.dx, y - d.dy) == unit) return n;
    }
    return 0;
  }

 private:
  uint8_t PixelAt(int screenX, int y) const {
    const int x = screenX - picture_.x0;
    // Pixels that the widened columns add beside the picture count as colour 0. The line is not
    // checked, so y must be inside the picture.
    if (x < 0 || x >= picture_.width) return 0;
    return picture_.pixels[static_cast<size_t>(y) * picture_.width + x] & 0x0F;
  }

  // Held by reference, so the picture must outlive the grid.
  const Picture& picture_;
  int firstColumn_ = 0;
  int columns_ = 0;
};

// Flag A as a continuous bit stream, most significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(bool bit) {
    // A byte is added only when a bit needs it, so the unused low bits of the last byte stay 0.
    if (used_ == 0) out_.push_back(0);
    if (bit) out_.back() |= static_cast<uint8_t>(0x80 >> used_);
    used_ = (used_ + 1) & 7;
  }

 private:
  std::vector<uint8_t>& out_;
  int used_ = 0;
};

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// High byte first, unlike the header's numbers, to keep the leftmost pixel in front.
void PutLiteral(std::vector<uint8_t>& pixels, uint16_t unit) {
  pixels.push_back(static_cast<uint8_t>(unit >> 8));
  pixels.push_back(static_cast<uint8_t>(unit));
}

}  // namespace

// Each colour differs from the others in all three bytes, so a mixed-up index shows: colour 1 is
// 16, 239, 24.
PaletteBytes DistinctPalette() {
  PaletteBytes palette{};
  for (int i = 0; i < 16; ++i) {
    palette[3 * i] = static_cast<uint8_t>(16 * i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - 16 * i);
    palette[3 * i + 2] = static_cast<uint8_t>(16 * i + 8);
  }
  return palette;
}

Picture Gradient(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Bands 24 pixels wide stepping one colour every 20 lines, each with a
      // checkerboard dither into the next colour over its last 6 pixels:
      // flat runs, repeated lines and a two-line pattern, as drawn pictures have.
      const int band = x / 24 + y / 20;
      // At x = 18, y = 1 the band is 0 and x + y is odd, so the pixel takes colour 1.
      const bool dither = x % 24 >= 18 && ((x + y) & 1);
      picture.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((band + dither) & 15);
    }
  }
  return picture;
}

// The same seed gives the same pixels, so a failing test can be repeated.
Picture Noise(int width, int height, uint32_t seed) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  uint32_t state = seed;
  for (uint8_t& pixel : picture.pixels) {
    state = state * 1664525u + 1013904223u;
    // Takes the top four bits, because the low bits of such a generator repeat after short
    // periods.
    pixel = static_cast<uint8_t>(state >> 28);
  }
  return picture;
}

Picture Filled(int width, int height, uint8_t colour) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(static_cast<size_t>(width) * height, colour);
  return picture;
}

MagParts EncodeParts(const Picture& picture) {
  MagParts parts;
  parts.comment = picture.comment;
  parts.palette = picture.palette;
  parts.header.screenMode = picture.screenMode;
  parts.header.x0 = picture.x0;
  parts.header.y0 = picture.y0;
  // The corners are inclusive: x0 = 8 and width 16 give x1 = 23.
  parts.header.x1 = static_cast<uint16_t>(picture.x0 + picture.width - 1);
  parts.header.y1 = static_cast<uint16_t>(picture.y0 + picture.height - 1);

  const UnitGrid grid(picture);
  // Starts as zeros, so the first line's flags are coded as they are.
  std::vector<uint8_t> flagLine(grid.columns(), 0);
  BitWriter flagA(parts.flagA);
  for (int y = 0; y < grid.lines(); ++y) {
    for (int col = 0; col < grid.columns(); ++col) {
      const uint8_t left = grid.CopyNibble(2 * col, y);
      const uint8_t right = grid.CopyNibble(2 * col + 1, y);
      const uint8_t flag = static_cast<uint8_t>(left << 4 | right);
      // One bit per column tells whether its flag differs from the line above; only then does flag
      // B get a byte, the XOR of the two. 0x10 above and 0x14 here give a 1 bit and 0x04.
      flagA.Put(flag != flagLine[col]);
      if (flag != flagLine[col]) parts.flagB.push_back(flag ^ flagLine[col]);
      // Updated only after both comparisons, ready for the next line.
      flagLine[col] = flag;
      // The left unit goes before the right, the order in which a decoder meets the zero nibbles.
      if (left == 0) PutLiteral(parts.pixels, grid.Unit(2 * col, y));
      if (right == 0) PutLiteral(parts.pixels, grid.Unit(2 * col + 1, y));
    }
  }
  SetOffsets(parts);
  return parts;
}

// Offsets count from the header's first byte, not the file's: 32 bytes of header and 48 of palette
// put flag A at 80 when there is no gap. The areas are assumed to lie in the order Serialise
// writes them.
void SetOffsets(MagParts& parts) {
  HeaderFields& h = parts.header;
  h.flagAOffset = static_cast<uint32_t>(32 + 48 + parts.gap.size());
  h.flagBOffset = static_cast<uint32_t>(h.flagAOffset + parts.flagA.size());
  h.flagBSize = static_cast<uint32_t>(parts.flagB.size());
  h.pixelOffset = static_cast<uint32_t>(h.flagBOffset + parts.flagB.size());
  h.pixelSize = static_cast<uint32_t>(parts.pixels.size());
}

// Writes the fields as they stand without checking them against the areas, so a test can produce a
// header that disagrees with its data.
std::vector<uint8_t> Serialise(const MagParts& parts) {
  std::vector<uint8_t> out(parts.signature.begin(), parts.signature.end());
  out.insert(out.end(), parts.comment.begin(), parts.comment.end());
  if (parts.commentEnd) out.push_back(0x1A);
  const HeaderFields& h = parts.header;
  out.push_back(h.headerStart);
  out.push_back(h.machineCode);
  out.push_back(h.machineFlags);
  out.push_back(h.screenMode);
  for (uint16_t field : {h.x0, h.y0, h.x1, h.y1}) PutLittleEndian(out, field, 2);
  for (uint32_t field : {h.flagAOffset, h.flagBOffset, h.flagBSize, h.pixelOffset, h.pixelSize}) {
    PutLittleEndian(out, field, 4);
  }
  out.insert(out.end(), parts.palette.begin(), parts.palette.end());
  // This order has to agree with the offsets computed in SetOffsets.
  for (const std::vector<uint8_t>* area : {&parts.gap, &parts.flagA, &parts.flagB, &parts.pixels}) {
    out.insert(out.end(), area->begin(), area->end());
  }
  return out;
}

std::vector<uint8_t> EncodeMag(const Picture& picture) { return Serialise(EncodeParts(picture)); }

FixtureDir::FixtureDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zedezo-fixture-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so the pattern becomes the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a fixture directory");
  path_ = pattern;
}

FixtureDir::~FixtureDir() {
  std::error_code ignored;
  // The form with an error code does not throw on a failed removal, which matters in a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string FixtureDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string file = path_ + "/" + name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, since writing to it leaves the stream failed.
  if (!out) throw std::runtime_error("cannot write " + file);
  return file;
}

// Goes line by line from the left, the order of Picture's pixels, so the two can be compared
// directly.
std::vector<uint8_t> ReadPixels(const platform::GraphicsHardware& graphics, int x, int y, int width,
                                int height) {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) {
      pixels.push_back(static_cast<uint8_t>(graphics.PixelAt(column, row)));
    }
  }
  return pixels;
}

void FillPlanes(platform::GraphicsHardware& graphics, uint8_t colour) {
  // Bit k of the colour fills plane k: colour 5 sets planes 0 and 2 and clears 1 and 3.
  for (int k = 0; k < 4; ++k) graphics.planes[k].fill((colour >> k) & 1 ? 0xFF : 0x00);
}

}  // namespace mag_fixture
