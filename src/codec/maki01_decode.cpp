// MAKI01 decoding a row at a time (two pixels a pixel byte, the high nibble
// the left one): the masks of flag A and flag B place the pixel data's
// bytes, each XORed at once with the byte 2 (MAKI01A) or 4 (MAKI01B) rows
// up to undo the encoder's filter, and each row, once done, becomes colour
// numbers or RGBA words.
#include "maki01_decode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace codec {

namespace {

// Where a block's mask nibble k, k from 0 to 3, sits in the 16 bits its two
// flag B bytes make: the first byte's high nibble first.
int NibbleShift(int k) { return 12 - 4 * k; }

// For each 4-bit mask, which of the next pixel data bytes each of the 4
// pixel bytes takes, the most significant bit leftmost: 0 to 3, or 4 for
// none (a byte of 0); and how many it takes.
struct MaskPlan {
  std::array<std::array<uint8_t, 4>, 16> source;
  std::array<uint8_t, 16> taken;
};
constexpr MaskPlan BuildMaskPlan() {
  MaskPlan plan{};
  for (int mask = 0; mask < 16; ++mask) {
    uint8_t next = 0;
    for (int i = 0; i < 4; ++i) plan.source[mask][i] = mask & (8 >> i) ? next++ : 4;
    plan.taken[mask] = next;
  }
  return plan;
}
constexpr MaskPlan kMaskPlan = BuildMaskPlan();

// The pixel data, read a mask at a time; 0 past its end, as the public
// decoders read a file cut short.
class PixelReader {
 public:
  PixelReader(const uint8_t* bytes, uint64_t length) : bytes_(bytes), length_(length) {}

  // The next 4 bytes, the first lowest, and moves on by what the mask takes.
  uint32_t Next(unsigned mask) {
    uint32_t next = 0;
    if (position_ + 4 <= length_) {
      std::memcpy(&next, bytes_ + position_, 4);
    } else {
      for (uint64_t i = 0; i < 4 && position_ + i < length_; ++i) next |= uint32_t{bytes_[position_ + i]} << (8 * i);
    }
    position_ += kMaskPlan.taken[mask];
    return next;
  }

 private:
  const uint8_t* bytes_;
  uint64_t length_;
  uint64_t position_ = 0;
};

// The 4 pixel bytes the mask places from the next 4 bytes of the pixel
// data, as they lie in memory: a byte a time from the plan.
struct PlainPlacer {
  static uint32_t Place(uint32_t next, unsigned mask) {
    const std::array<uint8_t, 4>& source = kMaskPlan.source[mask];
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      if (source[i] < 4) word |= (next >> (8 * source[i]) & 0xFF) << (8 * i);
    }
    return word;
  }
};

#if defined(__x86_64__)
// The same as one PSHUFB, the plan's sources as its byte indices (80h: a
// byte of 0): a third of the time of the decode a byte at a time, on the
// dense pictures where nearly every mask takes bytes.
struct ShuffleTables {
  alignas(16) uint8_t bytes[16][16];
};
constexpr ShuffleTables BuildShuffleTables() {
  ShuffleTables tables{};
  for (int mask = 0; mask < 16; ++mask) {
    for (int i = 0; i < 16; ++i) {
      const bool taken = i < 4 && kMaskPlan.source[mask][i] < 4;
      tables.bytes[mask][i] = taken ? kMaskPlan.source[mask][i] : 0x80;
    }
  }
  return tables;
}
constexpr ShuffleTables kShuffleTables = BuildShuffleTables();

struct ShufflePlacer {
  __attribute__((target("ssse3"))) static uint32_t Place(uint32_t next, unsigned mask) {
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffleTables.bytes[mask]));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(next)), order)));
  }
};
#endif

// Receives each row of pixel bytes as soon as it is decoded, top to bottom.
using RowSink = std::function<void(int y, const uint8_t* row)>;

// The picture's pixel bytes, one pass a row of blocks. For each 8 x 4-pixel
// block whose flag A bit is set, two flag B bytes give a 4-bit mask for each
// of its four rows, one bit a pixel byte, the most significant leftmost; a
// set bit takes the next byte of the pixel data, the rest are 0. Each byte
// so placed is then XORed with the byte d rows above it, already filtered
// (d = 2 for MAKI01A, 4 for MAKI01B), which undoes the encoder's filter.
// Rows below the picture take no pixel data. The rows are kept in a ring of
// the last 4, all the filter reaches back to, which starts as the rows of
// 0 above the picture: in a ring of 4, row y - 4 lies where row y goes, so
// MAKI01B's filter is an XOR in place.
template <class Placer>
[[gnu::always_inline]] inline void DecodeRows(const MakiFile& file, const MakiGrid& grid, const RowSink& sink) {
  const MakiAreas areas = AreasOf(file);
  const uint8_t* flagA = file.bytes.data() + areas.flagA.start;
  const uint8_t* flagB = file.bytes.data() + areas.flagB.start;
  uint64_t flagBRead = 0;
  auto nextFlagB = [&] { return flagBRead < areas.flagB.length ? flagB[flagBRead++] : (flagBRead++, uint8_t{0}); };
  PixelReader pixels(file.bytes.data() + areas.pixels.start, areas.pixels.length);
  const int height = file.Height();
  const size_t rowBytes = grid.RowBytes();
  const int distance = file.FilterRows();
  constexpr int kRingRows = 4;
  std::array<uint8_t, kRingRows * kMakiMostWidth / 2> ring{};
  std::array<uint16_t, kMakiMostWidth / kMakiBlockWidth> masks{};
  uint64_t bit = 0;
  for (int band = 0; band < grid.blockRows; ++band) {
    for (int block = 0; block < grid.blocksAcross; ++block, ++bit) {
      masks[block] = 0;
      if (bit / 8 < areas.flagA.length && (flagA[bit / 8] & (0x80 >> (bit % 8)))) {
        const uint8_t first = nextFlagB();
        masks[block] = static_cast<uint16_t>(first << 8 | nextFlagB());
      }
    }
    const int rowsInBand = std::min(kMakiBlockHeight, height - band * kMakiBlockHeight);
    for (int k = 0; k < rowsInBand; ++k) {
      const int y = band * kMakiBlockHeight + k;
      uint8_t* row = ring.data() + (y % kRingRows) * rowBytes;
      const uint8_t* above = ring.data() + ((y + kRingRows - distance) % kRingRows) * rowBytes;
      for (int block = 0; block < grid.blocksAcross; ++block) {
        const unsigned mask = masks[block] >> NibbleShift(k) & 15;
        uint32_t word = Placer::Place(pixels.Next(mask), mask), filter;
        std::memcpy(&filter, above + 4 * block, 4);
        word ^= filter;
        std::memcpy(row + 4 * block, &word, 4);
      }
      sink(y, row);
    }
  }
}

void DecodeRowsPlain(const MakiFile& file, const MakiGrid& grid, const RowSink& sink) {
  DecodeRows<PlainPlacer>(file, grid, sink);
}

#if defined(__x86_64__)
__attribute__((target("ssse3"))) void DecodeRowsSsse3(const MakiFile& file, const MakiGrid& grid,
                                                      const RowSink& sink) {
  DecodeRows<ShufflePlacer>(file, grid, sink);
}
#endif

// Each row of the picture's pixel bytes to the sink, RowBytes a row.
void ForEachRow(const MakiFile& file, RgbaInstructions use, const RowSink& sink) {
  const MakiGrid grid = GridOf(file);
#if defined(__x86_64__)
  if (use != RgbaInstructions::kPlain && __builtin_cpu_supports("ssse3")) {
    DecodeRowsSsse3(file, grid, sink);
    return;
  }
#endif
  DecodeRowsPlain(file, grid, sink);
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

// A row's pixel bytes to its width's colour numbers, the left (high)
// nibble first.
void BytesToColours(const uint8_t* bytes, int width, uint8_t* colours) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i nibble = _mm_set1_epi8(15);
  for (; x + 32 <= width; x += 32) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + x / 2));
    const __m128i left = _mm_and_si128(_mm_srli_epi16(pairs, 4), nibble), right = _mm_and_si128(pairs, nibble);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + x), _mm_unpacklo_epi8(left, right));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + x + 16), _mm_unpackhi_epi8(left, right));
  }
#endif
  for (; x + 2 <= width; x += 2) std::memcpy(colours + x, &kNibblePairs[bytes[x / 2]], 2);
  if (x < width) colours[x] = bytes[x / 2] >> 4;
}

void PlaceOnScreen(const MakiFile& file, DecodedPicture* picture) {
  picture->screen.assign(kScreenWidth * kScreenLines, 0);
  const int x0 = file.header.x0, y0 = file.header.y0;
  const int visibleWidth = std::min(picture->width, kScreenWidth - x0);
  const int visibleLines = std::min(picture->height, kScreenLines - y0);
  if (visibleWidth <= 0) return;  // right of the screen, where nothing shows
  for (int y = 0; y < visibleLines; ++y) {
    std::memcpy(picture->screen.data() + static_cast<size_t>(y0 + y) * kScreenWidth + x0,
                picture->pixels.data() + static_cast<size_t>(y) * picture->width, visibleWidth);
  }
}

constexpr uint32_t kRgbaBlack = uint32_t{255} << 24;

}  // namespace

bool DecodeMaki(const MakiFile& file, bool withScreen, DecodedPicture* picture, std::string* error,
                RgbaInstructions use) {
  if (Refused(file, error)) return false;
  const int width = file.Width(), height = file.Height();
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(static_cast<size_t>(width) * height);
  uint8_t* pixels = picture->pixels.data();
  ForEachRow(file, use, [width, pixels](int y, const uint8_t* row) {
    BytesToColours(row, width, pixels + static_cast<size_t>(y) * width);
  });
  picture->lines200 = file.Lines200();
  picture->colours256 = false;
  picture->palette = file.palette;
  if (withScreen) PlaceOnScreen(file, picture);
  return true;
}

bool DecodeMakiToRgba(const MakiFile& file, const RenderOptions& options, RgbaImage* image, std::string* error,
                      RgbaInstructions use) {
  if (options.screen) {
    DecodedPicture picture;
    if (!DecodeMaki(file, true, &picture, error, use)) return false;
    RenderToRgba(std::move(picture), options, image);
    return true;
  }
  if (Refused(file, error)) return false;
  const std::array<uint32_t, 16> words = SixteenColourWords(file.palette, options.palette);
  const NextRow next = NextRowOf(file.Lines200(), options.lines);
  const int width = file.Width(), height = file.Height();
  image->width = width;
  image->height = next == NextRow::kNothing ? height : 2 * height;
  image->bytes.reset(new uint8_t[4 * static_cast<size_t>(image->width) * image->height]);
  uint8_t* out = image->bytes.get();
  const size_t rowRgba = 4 * static_cast<size_t>(width);
  ForEachRow(file, use, [&](int, const uint8_t* row) {
    uint8_t colours[kMakiMostWidth];
    BytesToColours(row, width, colours);
    SixteenColourNumbersToRgba(colours, width, words, out, use);
    out += rowRgba;
    if (next == NextRow::kSame) std::memcpy(out, out - rowRgba, rowRgba);
    if (next == NextRow::kBlack) {
      for (int i = 0; i < width; ++i) std::memcpy(out + 4 * i, &kRgbaBlack, 4);
    }
    if (next != NextRow::kNothing) out += rowRgba;
  });
  return true;
}

}  // namespace codec
