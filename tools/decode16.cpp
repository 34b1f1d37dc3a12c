// 16-colour pictures through the viewer's decoder core: the same flag and
// copy machinery, the same line ring starting from zero as on a fresh start
// of the viewer, and the same plane offsets, read back into colour numbers.
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode.h"
#include "mag_decoder.h"
#include "pc98_facts.h"

namespace magtool {

namespace {

// Byte i of entry v is bit 7 - i of v: a plane byte spread to 8 pixels, the
// leftmost first, each holding that plane's bit in bit 0.
constexpr std::array<uint64_t, 256> BuildBitSpread() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint64_t spread = 0;
    for (int i = 0; i < 8; ++i) spread |= static_cast<uint64_t>((value >> (7 - i)) & 1) << (8 * i);
    table[value] = spread;
  }
  return table;
}
constexpr std::array<uint64_t, 256> kBitSpread = BuildBitSpread();

static_assert(std::endian::native == std::endian::little, "the spread pixels are stored in host byte order");

inline void ColumnToPixels(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t* out) {
  const uint64_t colours = kBitSpread[p0] | kBitSpread[p1] << 1 | kBitSpread[p2] << 2 | kBitSpread[p3] << 3;
  std::memcpy(out, &colours, 8);
}

#if defined(__SSE2__)
// ColumnToPixels for 16 columns at once, p[k] holding plane k's bytes. For
// each of the 8 pixel positions, every plane's bit is shifted into its place
// in the colour number (within 16-bit lanes, where no bit that is kept
// crosses a byte), and the 8 vectors of colours, one a position, are then
// transposed into 8 pixels a column. The loops unroll completely, so that
// every shift count is a constant and the vectors stay in registers.
inline void SixteenColumnsToPixels(const __m128i p[4], uint8_t* out) {
  __m128i colours[8];
#pragma GCC unroll 8
  for (int position = 0; position < 8; ++position) {
    const int bit = 7 - position;
    __m128i colour = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m128i moved = bit >= k ? _mm_srli_epi16(p[k], bit - k) : _mm_slli_epi16(p[k], k - bit);
      colour = _mm_or_si128(colour, _mm_and_si128(moved, _mm_set1_epi8(static_cast<char>(1 << k))));
    }
    colours[position] = colour;
  }
  __m128i pairs[8], quads[8];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    pairs[2 * i] = _mm_unpacklo_epi8(colours[2 * i], colours[2 * i + 1]);
    pairs[2 * i + 1] = _mm_unpackhi_epi8(colours[2 * i], colours[2 * i + 1]);
  }
#pragma GCC unroll 2
  for (int i = 0; i < 2; ++i) {
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
      const __m128i a = pairs[4 * i + half], b = pairs[4 * i + 2 + half];
      quads[4 * i + 2 * half] = _mm_unpacklo_epi16(a, b);
      quads[4 * i + 2 * half + 1] = _mm_unpackhi_epi16(a, b);
    }
  }
  // quads[0..3]: positions 0-3 of columns 0-3, 4-7, 8-11, 12-15; quads[4..7]
  // positions 4-7 of the same columns.
#pragma GCC unroll 4
  for (int q = 0; q < 4; ++q) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * q), _mm_unpacklo_epi32(quads[q], quads[4 + q]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * q + 16), _mm_unpackhi_epi32(quads[q], quads[4 + q]));
  }
}
#endif

// Receives the columns in decoding order, line by line, which is also their
// order in the picture, so each lands right behind the one before: a column
// at a time or a line's run of columns at once. With withPlanes it also
// keeps the viewer's planes.
template <bool withPlanes>
struct PictureSink {
  uint8_t* next;  // the next column's 8 pixels
  std::array<std::vector<uint8_t>, 4>* planes;

  // line.bytes[k][i]: plane k's byte of column i, at plane offset offset + i.
  template <class PlaneBytes>
  void Line(uint16_t offset, uint16_t count, const PlaneBytes& line) {
    int col = 0;
#if defined(__SSE2__)
    for (; col + 16 <= count; col += 16, next += 128) {
      __m128i p[4];
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&line.bytes[k][col]));
      SixteenColumnsToPixels(p, next);
    }
#endif
    for (; col < count; ++col, next += 8) {
      ColumnToPixels(line.bytes[0][col], line.bytes[1][col], line.bytes[2][col], line.bytes[3][col], next);
    }
    if constexpr (withPlanes) {
      for (int k = 0; k < 4; ++k) std::memcpy((*planes)[k].data() + offset, line.bytes[k], count);
    }
  }

  void Column(uint16_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    ColumnToPixels(p0, p1, p2, p3, next);
    next += 8;
    if constexpr (withPlanes) {
      // The core keeps offsets below 31999 + 128, inside the 32 KB planes.
      (*planes)[0][offset] = p0;
      (*planes)[1][offset] = p1;
      (*planes)[2][offset] = p2;
      (*planes)[3][offset] = p3;
    }
  }
};

std::vector<uint8_t> PlanesToScreen(const std::array<std::vector<uint8_t>, 4>& planes) {
  std::vector<uint8_t> screen(kScreenWidth * kScreenLines);
  for (int offset = 0; offset < kScreenWidth * kScreenLines / 8; ++offset) {
    ColumnToPixels(planes[0][offset], planes[1][offset], planes[2][offset], planes[3][offset],
                   screen.data() + 8 * offset);
  }
  return screen;
}

std::string GeometryProblem(const MagGeometry& geometry, const MagHeader& header) {
  if (geometry.lastColumn >= kFlagLineBytes) {
    return "the picture is " + std::to_string(geometry.lastColumn + 1) +
           " columns of 8 pixels wide, more than the 128 a line can hold";
  }
  return "the picture starts below the screen (y0 = " + std::to_string(header.y0) + ")";
}

}  // namespace

bool Decode16(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  const MagGeometry geometry = GeometryOf(file.header);
  if (!GeometryFits(geometry)) {
    *error = GeometryProblem(geometry, file.header);
    return false;
  }
  const Geometry shape = GeometryOfFile(file);
  if (shape.columns <= 0 || shape.lines <= 0 || shape.width <= 0) {
    *error = "the picture is empty (x1 lies left of x0 or y1 above y0)";
    return false;
  }
  std::vector<uint8_t> columnPixels(static_cast<size_t>(shape.columns) * 8 * shape.lines);
  std::array<std::vector<uint8_t>, 4> planes;
  if (withScreen) {
    for (auto& plane : planes) plane.assign(pc98::kPlaneBytes, 0);
  }
  LineRing ring{};
  FlagLine flagLine{};
  const uint8_t* body = file.bytes.data() + file.BodyPosition();
  const size_t bodySize = file.bytes.size() - file.BodyPosition();
  if (withScreen) {
    PictureSink<true> sink{columnPixels.data(), &planes};
    DecodeMagBody(file.header, body, bodySize, ring, flagLine, sink);
  } else {
    PictureSink<false> sink{columnPixels.data(), nullptr};
    DecodeMagBody(file.header, body, bodySize, ring, flagLine, sink);
  }

  picture->width = shape.width;
  picture->height = shape.lines;
  const int left = file.header.x0 & 7;
  const int stride = shape.columns * 8;
  if (left == 0 && shape.width == stride) {
    picture->pixels = std::move(columnPixels);  // the picture fills its columns
  } else {
    picture->pixels.resize(static_cast<size_t>(shape.width) * shape.lines);
    for (int y = 0; y < shape.lines; ++y) {
      std::memcpy(picture->pixels.data() + static_cast<size_t>(y) * shape.width,
                  columnPixels.data() + static_cast<size_t>(y) * stride + left, shape.width);
    }
  }
  if (withScreen) picture->screen = PlanesToScreen(planes);
  picture->lines200 = file.Lines200();
  picture->colours256 = false;
  picture->palette = file.palette;
  return true;
}

bool DecodeMag(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  // A header can claim a picture far larger than its data; past this size
  // (more than 1024 x 32768, the most a 16-colour file can lay out) the
  // tool refuses rather than allocate gigabytes for it.
  const Geometry shape = GeometryOfFile(file);
  if (static_cast<int64_t>(shape.columns) * shape.pixelsPerColumn * shape.lines > kMaxPicturePixels) {
    *error = "the picture is too large to decode (" + std::to_string(shape.width) + " x " +
             std::to_string(shape.height) + " pixels)";
    return false;
  }
  return file.Colours256() ? Decode256(file, withScreen, picture, error)
                           : Decode16(file, withScreen, picture, error);
}

}  // namespace magtool
