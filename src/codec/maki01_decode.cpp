// MAKI01 decoding in three passes over the picture's pixel bytes (two
// pixels a byte, the high nibble the left one): the masks of flag A and
// flag B place the pixel data's bytes, the XOR filter undoes the difference
// with the row 2 (MAKI01A) or 4 (MAKI01B) rows up, and the bytes become
// colour numbers or RGBA words.
#include "maki01_decode.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace magtool {

namespace {

// The bytes of an area in order, 0 past its end, as the public decoders
// read a file cut short.
class AreaReader {
 public:
  AreaReader(const MakiFile& file, const Span& area) : bytes_(file.bytes.data() + area.start), length_(area.length) {}
  uint8_t Next() { return position_ < length_ ? bytes_[position_++] : 0; }

 private:
  const uint8_t* bytes_;
  uint64_t length_;
  uint64_t position_ = 0;
};

// Where a block's mask nibble k, k from 0 to 3, sits in the 16 bits its two
// flag B bytes make: the first byte's high nibble first.
int NibbleShift(int k) { return 12 - 4 * k; }

// The pixel bytes that flag A and flag B place: for each 8 x 4-pixel block
// whose flag A bit is set, two flag B bytes give a 4-bit mask for each of
// its four rows, one bit a pixel byte, the most significant leftmost; a
// set bit takes the next byte of the pixel data, the rest stay 0. Rows
// below the picture take none.
void PlacePixelBytes(const MakiFile& file, const MakiGrid& grid, uint8_t* rows) {
  const MakiAreas areas = AreasOf(file);
  AreaReader flagB(file, areas.flagB), pixels(file, areas.pixels);
  const uint8_t* flagA = file.bytes.data() + areas.flagA.start;
  const int height = file.Height();
  const size_t rowBytes = grid.RowBytes();
  std::array<uint16_t, kMakiMostWidth / kMakiBlockWidth> masks{};
  uint64_t bit = 0;
  for (int band = 0; band < grid.blockRows; ++band) {
    for (int block = 0; block < grid.blocksAcross; ++block, ++bit) {
      const bool changed = bit / 8 < areas.flagA.length && (flagA[bit / 8] & (0x80 >> (bit % 8)));
      masks[block] = 0;
      if (changed) {
        const uint8_t first = flagB.Next();
        masks[block] = static_cast<uint16_t>(first << 8 | flagB.Next());
      }
    }
    const int rowsInBand = std::min(kMakiBlockHeight, height - band * kMakiBlockHeight);
    for (int k = 0; k < rowsInBand; ++k) {
      uint8_t* row = rows + (static_cast<size_t>(band) * kMakiBlockHeight + k) * rowBytes;
      for (int block = 0; block < grid.blocksAcross; ++block) {
        const unsigned mask = masks[block] >> NibbleShift(k) & 15;
        if (mask == 0) continue;  // the common case: the rows are zero to begin with
        for (int i = 0; i < 4; ++i) {
          if (mask & (8 >> i)) row[4 * block + i] = pixels.Next();
        }
      }
    }
  }
}

// Each byte from row d on XORed with the byte d rows above it, in row
// order, so that each row takes the rows above as already filtered. The
// rows lie one behind the other, so this is one run over the bytes at a
// distance of d rows: 8 bytes at a time, as the distance is never less
// (at least 2 rows of at least 4 bytes).
void UndoFilter(uint8_t* rows, size_t size, size_t distance) {
  size_t i = distance;
  for (; i + 8 <= size; i += 8) {
    uint64_t word, above;
    std::memcpy(&word, rows + i, 8);
    std::memcpy(&above, rows + i - distance, 8);
    word ^= above;
    std::memcpy(rows + i, &word, 8);
  }
  for (; i < size; ++i) rows[i] ^= rows[i - distance];
}

// The picture's pixel bytes, RowBytes a row, for each of its rows.
std::vector<uint8_t> PixelBytes(const MakiFile& file) {
  const MakiGrid grid = GridOf(file);
  const size_t rowBytes = grid.RowBytes();
  std::vector<uint8_t> rows(rowBytes * file.Height());
  PlacePixelBytes(file, grid, rows.data());
  UndoFilter(rows.data(), rows.size(), rowBytes * file.FilterRows());
  return rows;
}

bool Refused(const MakiFile& file, std::string* error) {
  *error = MakiRefusal(file);
  return !error->empty();
}

// Each byte's two colour numbers, the left in the low byte: in host byte
// order, the order they are stored in.
constexpr std::array<uint16_t, 256> BuildNibblePairs() {
  std::array<uint16_t, 256> pairs{};
  for (int byte = 0; byte < 256; ++byte) pairs[byte] = static_cast<uint16_t>(byte >> 4 | (byte & 15) << 8);
  return pairs;
}
constexpr std::array<uint16_t, 256> kNibblePairs = BuildNibblePairs();

void PlaceOnScreen(const MakiFile& file, DecodedPicture* picture) {
  picture->screen.assign(kScreenWidth * kScreenLines, 0);
  const int x0 = file.header.x0, y0 = file.header.y0;
  const int visibleWidth = std::min(picture->width, kScreenWidth - x0);
  const int visibleLines = std::min(picture->height, kScreenLines - y0);
  for (int y = 0; y < visibleLines; ++y) {
    std::memcpy(picture->screen.data() + static_cast<size_t>(y0 + y) * kScreenWidth + x0,
                picture->pixels.data() + static_cast<size_t>(y) * picture->width, std::max(visibleWidth, 0));
  }
}

constexpr uint32_t kRgbaBlack = uint32_t{255} << 24;

}  // namespace

bool DecodeMaki(const MakiFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  if (Refused(file, error)) return false;
  const std::vector<uint8_t> rows = PixelBytes(file);
  const int width = file.Width(), height = file.Height();
  const size_t rowBytes = GridOf(file).RowBytes();
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = rows.data() + y * rowBytes;
    uint8_t* to = picture->pixels.data() + static_cast<size_t>(y) * width;
    int x = 0;
    for (; x + 2 <= width; x += 2) std::memcpy(to + x, &kNibblePairs[from[x / 2]], 2);
    if (x < width) to[x] = from[x / 2] >> 4;
  }
  picture->lines200 = file.Lines200();
  picture->colours256 = false;
  picture->palette = file.palette;
  if (withScreen) PlaceOnScreen(file, picture);
  return true;
}

bool DecodeMakiToRgba(const MakiFile& file, const RenderOptions& options, RgbaImage* image, std::string* error) {
  if (options.screen) {
    DecodedPicture picture;
    if (!DecodeMaki(file, true, &picture, error)) return false;
    RenderToRgba(std::move(picture), options, image);
    return true;
  }
  if (Refused(file, error)) return false;
  const std::vector<uint8_t> rows = PixelBytes(file);
  const std::array<uint32_t, 16> words = SixteenColourWords(file.palette, options.palette);
  // Each byte's two pixels as two words, the left one first in memory.
  std::array<uint64_t, 256> pairs;
  for (int byte = 0; byte < 256; ++byte) pairs[byte] = words[byte >> 4] | uint64_t{words[byte & 15]} << 32;
  const NextRow next = NextRowOf(file.Lines200(), options.lines);
  const int width = file.Width(), height = file.Height();
  const size_t rowBytes = GridOf(file).RowBytes();
  image->width = width;
  image->height = next == NextRow::kNothing ? height : 2 * height;
  image->bytes.reset(new uint8_t[4 * static_cast<size_t>(image->width) * image->height]);
  uint8_t* out = image->bytes.get();
  const size_t rowRgba = 4 * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y, out += rowRgba) {
    const uint8_t* from = rows.data() + y * rowBytes;
    int x = 0;
    for (; x + 2 <= width; x += 2) std::memcpy(out + 4 * x, &pairs[from[x / 2]], 8);
    if (x < width) std::memcpy(out + 4 * x, &words[from[x / 2] >> 4], 4);
    if (next == NextRow::kSame) std::memcpy(out + rowRgba, out, rowRgba);
    if (next == NextRow::kBlack) {
      for (int i = 0; i < width; ++i) std::memcpy(out + rowRgba + 4 * i, &kRgbaBlack, 4);
    }
    if (next != NextRow::kNothing) out += rowRgba;
  }
  return true;
}

}  // namespace magtool
