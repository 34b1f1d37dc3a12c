// 16-colour pictures through the viewer's decoder core: the same flag and
// copy machinery, the same line ring starting from zero as on a fresh start
// of the viewer, and the same plane offsets, read back into colour numbers.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "decode.h"
#include "mag_decoder.h"

namespace codec {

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
// ColumnToPixels for 16 columns at once, p[k] holding plane k's bytes, the
// 128 colour numbers left in eight vectors, two columns each. For each of
// the 8 pixel positions, every plane's bit is shifted into its place in the
// colour number (within 16-bit lanes, where no bit that is kept crosses a
// byte), and the 8 vectors of colours, one a position, are then transposed
// into 8 pixels a column. The loops unroll completely, so that every shift
// count is a constant and the vectors stay in registers.
[[gnu::always_inline]] inline void SixteenColumnsToColours(const __m128i p[4], __m128i out[8]) {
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
    out[2 * q] = _mm_unpacklo_epi32(quads[q], quads[4 + q]);
    out[2 * q + 1] = _mm_unpackhi_epi32(quads[q], quads[4 + q]);
  }
}

inline void SixteenColumnsToPixels(const __m128i p[4], uint8_t* out) {
  __m128i colours[8];
  SixteenColumnsToColours(p, colours);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), colours[i]);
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

// How the colour numbers become RGBA words: a word a pixel from the
// table, PSHUFB on 16 columns at a time, or GFNI and VPERMD.
enum class Lookup { kWords, kSsse3, kAvx512 };

// Plane bytes to RGBA words, colour number c shown as words[c]: a column
// at a time through its 8 colour numbers.
void ColumnToRgba(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3, const std::array<uint32_t, 16>& words,
                  uint32_t* out) {
  uint8_t colours[8];
  ColumnToPixels(p0, p1, p2, p3, colours);
  for (int i = 0; i < 8; ++i) out[i] = words[colours[i]];
}

void LineToRgba(const PlaneLine& line, int count, const std::array<uint32_t, 16>& words, uint32_t* out) {
  for (int col = 0; col < count; ++col, out += 8) {
    ColumnToRgba(line.bytes[0][col], line.bytes[1][col], line.bytes[2][col], line.bytes[3][col], words, out);
  }
}

#if defined(__x86_64__)
// The same with the 16 words as four 16-byte tables, one a channel, looked
// up by PSHUFB and the channels interleaved: about a quarter of the time of
// the lookup a pixel at a time. Every x86-64 processor since about 2008 has
// SSSE3.
struct ChannelTables {
  __m128i channel[4];
};

__attribute__((target("ssse3"))) ChannelTables ChannelTablesOf(const std::array<uint32_t, 16>& words) {
  alignas(16) uint8_t bytes[4][16];
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 4; ++k) bytes[k][i] = static_cast<uint8_t>(words[i] >> (8 * k));
  }
  ChannelTables tables;
  for (int k = 0; k < 4; ++k) tables.channel[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[k]));
  return tables;
}

// 16 colour numbers to 16 RGBA words.
__attribute__((target("ssse3"), always_inline)) inline void SixteenColoursToRgba(__m128i colours,
                                                                                 const ChannelTables& tables,
                                                                                 uint32_t* out) {
  const __m128i r = _mm_shuffle_epi8(tables.channel[0], colours), g = _mm_shuffle_epi8(tables.channel[1], colours);
  const __m128i b = _mm_shuffle_epi8(tables.channel[2], colours), a = _mm_shuffle_epi8(tables.channel[3], colours);
  const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
  const __m128i baLow = _mm_unpacklo_epi8(b, a), baHigh = _mm_unpackhi_epi8(b, a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rgLow, baLow));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(rgLow, baLow));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpacklo_epi16(rgHigh, baHigh));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm_unpackhi_epi16(rgHigh, baHigh));
}

// One column's 8 colour numbers to 8 RGBA words.
__attribute__((target("ssse3"), always_inline)) inline void EightColoursToRgba(uint64_t colours,
                                                                               const ChannelTables& tables,
                                                                               uint32_t* out) {
  const __m128i index = _mm_cvtsi64_si128(static_cast<long long>(colours));
  const __m128i r = _mm_shuffle_epi8(tables.channel[0], index), g = _mm_shuffle_epi8(tables.channel[1], index);
  const __m128i b = _mm_shuffle_epi8(tables.channel[2], index), a = _mm_shuffle_epi8(tables.channel[3], index);
  const __m128i rg = _mm_unpacklo_epi8(r, g), ba = _mm_unpacklo_epi8(b, a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rg, ba));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(rg, ba));
}

__attribute__((target("ssse3"))) void ColumnToRgbaSsse3(uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3,
                                                        const ChannelTables& tables, uint32_t* out) {
  EightColoursToRgba(kBitSpread[p0] | kBitSpread[p1] << 1 | kBitSpread[p2] << 2 | kBitSpread[p3] << 3, tables, out);
}

// Columns first to first + count - 1 of the line.
__attribute__((target("ssse3"))) void LineToRgbaSsse3(const PlaneLine& line, int count, int first,
                                                      const ChannelTables& tables, uint32_t* out) {
  const int end = first + count;
  int col = first;
  for (; col + 16 <= end; col += 16, out += 128) {
    __m128i p[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&line.bytes[k][col]));
    __m128i colours[8];
    SixteenColumnsToColours(p, colours);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) SixteenColoursToRgba(colours[i], tables, out + 16 * i);
  }
  for (; col < end; ++col, out += 8) {
    ColumnToRgbaSsse3(line.bytes[0][col], line.bytes[1][col], line.bytes[2][col], line.bytes[3][col], tables, out);
  }
}

// Where AVX-512 and GFNI are there, GF2P8AFFINEQB transposes the bits: a
// column's plane bytes as a 64-bit matrix, planes 3 to 0 in its bytes 4 to
// 7 and bytes 0 to 3 zero, applied to the bytes 80h, 40h, ..., 01h, gives
// the column's 8 colour numbers, plane k's bit in bit k. VPERMD then looks
// the RGBA words up among the 16 held in one register. About a third of
// the instructions of the SSSE3 way.
//
// Four columns' plane bytes, planes 3 to 0 in each dword, to their 32
// colour numbers and on to RGBA words.
__attribute__((target("avx512f,gfni"), always_inline)) inline void FourColumnsToRgba(__m128i planes, __m512i palette,
                                                                                     uint32_t* out) {
  const __m256i matrices = _mm256_slli_epi64(_mm256_cvtepu32_epi64(planes), 32);
  const __m256i colours = _mm256_gf2p8affine_epi64_epi8(_mm256_set1_epi64x(0x0102040810204080), matrices, 0);
  // The zero-masking forms with every lane kept: the plain ones start from
  // an undefined vector, which GCC 12 warns of as uninitialised.
  const __mmask16 all = 0xFFFF;
  const __m128i halves[2] = {_mm256_castsi256_si128(colours), _mm256_extracti128_si256(colours, 1)};
  for (int i = 0; i < 2; ++i) {
    const __m512i indices = _mm512_maskz_cvtepu8_epi32(all, halves[i]);
    _mm512_storeu_si512(out + 16 * i, _mm512_maskz_permutexvar_epi32(all, indices, palette));
  }
}

__attribute__((target("avx512f,gfni"))) void LineToRgbaAvx512(const PlaneLine& line, int count,
                                                              const std::array<uint32_t, 16>& words,
                                                              const ChannelTables& tables, uint32_t* out) {
  const __m512i palette = _mm512_loadu_si512(words.data());
  int col = 0;
  for (; col + 16 <= count; col += 16, out += 128) {
    __m128i p[4];
    for (int k = 0; k < 4; ++k) p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&line.bytes[k][col]));
    const __m128i high[2] = {_mm_unpacklo_epi8(p[3], p[2]), _mm_unpackhi_epi8(p[3], p[2])};
    const __m128i low[2] = {_mm_unpacklo_epi8(p[1], p[0]), _mm_unpackhi_epi8(p[1], p[0])};
    for (int i = 0; i < 2; ++i) {
      FourColumnsToRgba(_mm_unpacklo_epi16(high[i], low[i]), palette, out + 64 * i);
      FourColumnsToRgba(_mm_unpackhi_epi16(high[i], low[i]), palette, out + 64 * i + 32);
    }
  }
  LineToRgbaSsse3(line, count - col, col, tables, out);
}
#endif

// Receives the columns in decoding order, as PictureSink does, and writes
// the picture's rows as RGBA: straight into the image when the rectangle
// fills its columns, else into a line buffer cut to the rectangle at the end
// of each line. Each row is then followed by its copy, a black row or
// nothing.
template <Lookup lookup>
class RgbaSink {
 public:
  RgbaSink(const std::array<uint32_t, 16>& words, const Geometry& shape, int left, NextRow next, uint32_t* image)
      : words_(words),
        columns_(shape.columns),
        width_(shape.width),
        left_(left),
        next_(next),
        cut_(left != 0 || shape.width != 8 * shape.columns),
        row_(image),
        rowsLeft_(shape.lines) {
#if defined(__x86_64__)
    if constexpr (lookup != Lookup::kWords) tables_ = ChannelTablesOf(words);
#endif
    target_ = cut_ || rowsLeft_ == 0 ? lineBuffer_ : row_;
  }

  void Line(uint16_t, uint16_t count, const PlaneLine& line) {
#if defined(__x86_64__)
    if constexpr (lookup == Lookup::kAvx512) LineToRgbaAvx512(line, count, words_, tables_, target_);
    if constexpr (lookup == Lookup::kSsse3) LineToRgbaSsse3(line, count, 0, tables_, target_);
#endif
    if constexpr (lookup == Lookup::kWords) LineToRgba(line, count, words_, target_);
    column_ = count;
    EndLine();
  }

  void Column(uint16_t, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    uint32_t* out = target_ + 8 * column_;
#if defined(__x86_64__)
    if constexpr (lookup != Lookup::kWords) ColumnToRgbaSsse3(p0, p1, p2, p3, tables_, out);
#endif
    if constexpr (lookup == Lookup::kWords) ColumnToRgba(p0, p1, p2, p3, words_, out);
    if (++column_ == columns_) EndLine();
  }

  // Rows the decoder left undrawn show colour 0, as the colour numbers
  // Decode16 starts from do.
  void FillUndrawnRows() {
    while (rowsLeft_ > 0) {
      std::fill_n(target_, 8 * columns_, words_[0]);
      column_ = columns_;
      EndLine();
    }
  }

 private:
  void EndLine() {
    column_ = 0;
    if (rowsLeft_ == 0) return;  // more lines than the rectangle holds: not shown
    if (cut_) std::memcpy(row_, lineBuffer_ + left_, sizeof(uint32_t) * width_);
    row_ += width_;
    if (next_ == NextRow::kSame) std::memcpy(row_, row_ - width_, sizeof(uint32_t) * width_);
    if (next_ == NextRow::kBlack) std::fill_n(row_, width_, kRgbaBlack);
    if (next_ != NextRow::kNothing) row_ += width_;
    --rowsLeft_;
    target_ = cut_ || rowsLeft_ == 0 ? lineBuffer_ : row_;
  }

  static constexpr uint32_t kRgbaBlack = uint32_t{255} << 24;

  const std::array<uint32_t, 16>& words_;
#if defined(__x86_64__)
  ChannelTables tables_{};
#endif
  const int columns_, width_, left_;
  const NextRow next_;
  const bool cut_;
  uint32_t* row_;     // the next row of the image
  int rowsLeft_;      // rows of the rectangle not yet written
  uint32_t* target_;  // where the current line's columns go
  int column_ = 0;    // columns of the current line so far
  uint32_t lineBuffer_[8 * kFlagLineBytes];
};

std::vector<uint8_t> PlanesToScreen(const std::array<std::vector<uint8_t>, 4>& planes) {
  std::vector<uint8_t> screen(kScreenWidth * kScreenLines);
  for (int offset = 0; offset < kScreenWidth * kScreenLines / 8; ++offset) {
    ColumnToPixels(planes[0][offset], planes[1][offset], planes[2][offset], planes[3][offset],
                   screen.data() + 8 * offset);
  }
  return screen;
}

std::string Corners(const MagHeader& header) {
  return "(" + std::to_string(header.x0) + ", " + std::to_string(header.y0) + ")-(" + std::to_string(header.x1) +
         ", " + std::to_string(header.y1) + ")";
}

// Why a rectangle holds no pixel. Lines are counted in 16 bits, so a last
// line 32768 or more below the first counts as none.
std::string EmptyProblem(const MagHeader& header) {
  const char* why = header.x1 < header.x0   ? "x1 lies left of x0"
                    : header.y1 < header.y0 ? "y1 lies above y0"
                                            : "y1 lies 32768 lines or more below y0, more than a line count holds";
  return "the picture is empty: " + Corners(header) + ", " + why;
}

// A header can claim a picture far larger than its data; past this size
// (more than 1024 x 32768, the most a 16-colour file can lay out) the tool
// refuses rather than allocate gigabytes for it.
bool TooLarge(const Geometry& shape) {
  return static_cast<int64_t>(shape.columns) * shape.pixelsPerColumn * shape.lines > kMaxPicturePixels;
}

// The geometry's problem as the error of a decode that gives up.
bool Decodable(const MagFile& file, std::string* error) {
  std::string problem = GeometryProblem(file);
  if (problem.empty()) return true;
  *error = std::move(problem);
  return false;
}

}  // namespace

std::string GeometryProblem(const MagFile& file) {
  const MagHeader& header = file.header;
  if (!file.Colours256()) {
    const MagGeometry geometry = GeometryOf(header);
    if (geometry.lastColumn >= kFlagLineBytes) {
      return "the picture is " + std::to_string(geometry.lastColumn + 1) +
             " columns of 8 pixels wide, more than the " + std::to_string(kFlagLineBytes) + " a line can hold";
    }
    if (!GeometryFits(geometry)) return "the picture starts below the screen (y0 = " + std::to_string(header.y0) + ")";
  }
  const Geometry shape = GeometryOfFile(file);
  if (shape.columns <= 0 || shape.lines <= 0 || shape.width <= 0) return EmptyProblem(header);
  if (TooLarge(shape)) {
    return "the picture is too large to decode (" + std::to_string(shape.width) + " x " +
           std::to_string(shape.height) + " pixels)";
  }
  return {};
}

namespace {

template <Lookup lookup>
void DecodeIntoRgba(const MagFile& file, const std::array<uint32_t, 16>& colours, NextRow next, uint32_t* image) {
  RgbaSink<lookup> sink(colours, GeometryOfFile(file), file.header.x0 & 7, next, image);
  LineRing ring{};
  FlagLine flagLine{};
  const uint8_t* body = file.bytes.data() + file.BodyPosition();
  DecodeMagBody(file.header, body, file.bytes.size() - file.BodyPosition(), ring, flagLine, sink);
  sink.FillUndrawnRows();
}

}  // namespace

bool Decode16ToRgba(const MagFile& file, const std::array<uint32_t, 16>& colours, NextRow next, RgbaImage* image,
                    std::string* error, RgbaInstructions use) {
  if (!Decodable(file, error)) return false;
  const Geometry shape = GeometryOfFile(file);
  image->width = shape.width;
  image->height = next == NextRow::kNothing ? shape.lines : 2 * shape.lines;
  const size_t words = static_cast<size_t>(image->width) * image->height;
  image->bytes.reset(new uint8_t[4 * words]);
  // The bytes as words: new[] aligns them for any fundamental type.
  uint32_t* out = reinterpret_cast<uint32_t*>(image->bytes.get());
#if defined(__x86_64__)
  if (use == RgbaInstructions::kFastest && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("gfni")) {
    DecodeIntoRgba<Lookup::kAvx512>(file, colours, next, out);
    return true;
  }
  if (use != RgbaInstructions::kPlain && __builtin_cpu_supports("ssse3")) {
    DecodeIntoRgba<Lookup::kSsse3>(file, colours, next, out);
    return true;
  }
#endif
  DecodeIntoRgba<Lookup::kWords>(file, colours, next, out);
  return true;
}

bool Decode16(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  if (!Decodable(file, error)) return false;
  const Geometry shape = GeometryOfFile(file);
  std::vector<uint8_t> columnPixels(static_cast<size_t>(shape.columns) * 8 * shape.lines);
  std::array<std::vector<uint8_t>, 4> planes;
  if (withScreen) {
    for (auto& plane : planes) plane.assign(kGraphicsPlaneBytes, 0);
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
  return file.Colours256() ? Decode256(file, withScreen, picture, error)
                           : Decode16(file, withScreen, picture, error);
}

}  // namespace codec
