/*
 * Turns decoded pictures into images of colour numbers or colours, and those into RGBA bytes. The
 * palette is settled first by the palette mode, then the source rows are laid out by the line
 * mode, with rows doubled or black ones put between for 200-line pictures. The RGBA step looks
 * each colour number up in a table of ready-made words, sixteen pixels at a time where the
 * processor and the numbers allow it. A file without 256 colours, when the whole screen is not
 * asked for, skips the intermediate image and is decoded straight to RGBA.
 */
#include "render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace codec {

namespace {

constexpr Rgb kBlack{0, 0, 0};

// A picture's own shownPalette wins in each mode but kFull. Otherwise kRegisters, and kAuto for a
// picture without 256 colours, pass each entry through RegisterColour; the rest get the palette
// unchanged.
std::vector<Rgb> ShownPalette(const DecodedPicture& picture, PaletteMode mode) {
  if (mode != PaletteMode::kFull && !picture.shownPalette.empty()) return picture.shownPalette;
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

// The rows point into the picture's own buffers, so the plan is usable only while the picture
// lives and those buffers stay put.
RowPlan PlanRows(const DecodedPicture& picture, const RenderOptions& options) {
  RowPlan plan;
  const uint8_t* source = options.screen ? picture.screen.data() : picture.pixels.data();
  plan.width = options.screen ? kScreenWidth : picture.width;
  // A 200-line display shows plane lines 0 to 199 only.
  int lines = options.screen ? (picture.lines200 ? kScreenLines / 2 : kScreenLines) : picture.height;
  for (int y = 0; y < lines; ++y) {
    const uint8_t* row = source + static_cast<size_t>(y) * plan.width;
    plan.rows.push_back(row);
    // With kNative neither test below adds a row. 200 source lines therefore give 200 rows, and
    // 400 with kDouble or kBlank.
    if (!picture.lines200) continue;
    if (options.lines == LineMode::kDouble) plan.rows.push_back(row);
    if (options.lines == LineMode::kBlank) plan.rows.push_back(nullptr);
  }
  return plan;
}

bool NeedsBlack(const RowPlan& plan) {
  return std::find(plan.rows.begin(), plan.rows.end(), nullptr) != plan.rows.end();
}

// Red goes in the lowest byte, which a little-endian machine stores first: {1, 2, 3} becomes
// 0xFF030201, in memory 01 02 03 FF.
uint32_t RgbaWord(Rgb c) {
  static_assert(std::endian::native == std::endian::little, "the words hold the bytes in host byte order");
  return c.r | c.g << 8 | c.b << 16 | uint32_t{255} << 24;
}

// The table covers each value a byte can take, so any index may be looked up without a check.
void IndicesToRgba(const uint8_t* indices, size_t count, const uint32_t lookup[256], uint8_t* out) {
  for (size_t i = 0; i < count; ++i, out += 4) std::memcpy(out, &lookup[indices[i]], 4);
}

#if defined(__x86_64__)
// Indices below 16 to RGBA, 16 pixels at a time: the lookup's first 16
// words as four 16-byte tables, one a channel, looked up by PSHUFB, and the
// channels interleaved. About a quarter of the time of the lookup a pixel
// at a time; every x86-64 processor since about 2008 has SSSE3. False when
// some index is 16 or more, and the output is then unfinished.
__attribute__((target("ssse3"))) bool SixteenColoursToRgba(const uint8_t* indices, size_t count,
                                                             const uint32_t lookup[256], uint8_t* out) {
  // Regroups the words by channel: channels[0] holds the red of colours 0 to 15, channels[3] their
  // alpha.
  alignas(16) uint8_t channels[4][16];
  for (int i = 0; i < 16; ++i) {
    for (int k = 0; k < 4; ++k) channels[k][i] = static_cast<uint8_t>(lookup[i] >> (8 * k));
  }
  __m128i table[4];
  for (int k = 0; k < 4; ++k) table[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[k]));
  __m128i seen = _mm_setzero_si128();  // every index ORed together
  size_t i = 0;
  for (; i + 16 <= count; i += 16, out += 64) {
    const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    // Collecting the bits here lets one test after the loop stand for a test in each block.
    seen = _mm_or_si128(seen, index);
    // PSHUFB looks only at an index's low four bits, or gives 0 when its top bit is set. Index 17
    // would thus come out as colour 1, which is why the result counts only if the test after the
    // loop passes.
    const __m128i r = _mm_shuffle_epi8(table[0], index), g = _mm_shuffle_epi8(table[1], index);
    const __m128i b = _mm_shuffle_epi8(table[2], index), a = _mm_shuffle_epi8(table[3], index);
    // Pairing bytes gives r0 g0 r1 g1 and b0 a0 b1 a1; pairing those as 16-bit units gives r0 g0
    // b0 a0, r1 g1 b1 a1. The low halves hold pixels 0 to 7, the high halves 8 to 15.
    const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
    const __m128i baLow = _mm_unpacklo_epi8(b, a), baHigh = _mm_unpackhi_epi8(b, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(rgLow, baLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(rgLow, baLow));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_unpacklo_epi16(rgHigh, baHigh));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), _mm_unpackhi_epi16(rgHigh, baHigh));
  }
  // -16 is the mask 0xF0, so an index of 16 or more in any block leaves a bit standing in its
  // lane, and the comparison mask is then not 0xFFFF.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(seen, _mm_set1_epi8(-16)), _mm_setzero_si128())) != 0xFFFF) {
    return false;
  }
  // The last pixels, 15 at most, were not collected in seen, so each is tested before its lookup.
  for (; i < count; ++i, out += 4) {
    if (indices[i] >= 16) return false;
    std::memcpy(out, &lookup[indices[i]], 4);
  }
  return true;
}
#endif

// A picture given as colours: its rows, each followed as the line mode says.
IndexedImage RenderColours(const DecodedPicture& picture, const RenderOptions& options) {
  IndexedImage image;
  image.width = picture.width;
  image.palette = ShownPalette(picture, options.palette);
  const size_t width = picture.width;
  for (int y = 0; y < picture.height; ++y) {
    const auto row = picture.rgb.begin() + static_cast<int64_t>(y * width);
    image.rgb.insert(image.rgb.end(), row, row + static_cast<int64_t>(width));
    if (!picture.lines200 || options.lines == LineMode::kNative) continue;
    if (options.lines == LineMode::kDouble) image.rgb.insert(image.rgb.end(), row, row + static_cast<int64_t>(width));
    if (options.lines == LineMode::kBlank) image.rgb.insert(image.rgb.end(), width, kBlack);
  }
  // Counted back from the colours written, so it includes doubled and black rows; the max keeps a
  // width of 0 from dividing by zero.
  image.height = static_cast<int>(image.rgb.size() / std::max<size_t>(width, 1));
  return image;
}

}  // namespace

IndexedImage Render(const DecodedPicture& picture, const RenderOptions& options) {
  if (!picture.rgb.empty()) return RenderColours(picture, options);
  const RowPlan plan = PlanRows(picture, options);
  IndexedImage image;
  image.width = plan.width;
  image.height = static_cast<int>(plan.rows.size());
  image.palette = ShownPalette(picture, options.palette);
  const size_t width = plan.width;

  size_t black = 0;
  if (NeedsBlack(plan)) {
    // An existing black is reused, else one is added at the end. A 16-colour palette without black
    // grows to 17 with black at number 16, which then rules out the 16-colour lookup in WriteRgba.
    black = std::find(image.palette.begin(), image.palette.end(), kBlack) - image.palette.begin();
    if (black == image.palette.size()) image.palette.push_back(kBlack);
  }
  if (image.palette.size() > 256) {
    // A full 256-colour palette without black, with blank lines: too many
    // colours for indices, so the rows are given as colours.
    image.rgb.reserve(width * plan.rows.size());
    // Black would be number 256 here, which does not fit in a byte. Blank rows take kBlack
    // directly.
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
      // The palette has at most 256 entries at this point, so black's number fits in the byte
      // memset writes.
      std::memset(out, static_cast<int>(black), width);
    }
    out += width;
  }
  return image;
}

// When the rows need no change, the pixels are moved into the image instead of copied, and the
// picture is left without them. Otherwise the overload above builds the image and the picture
// keeps its pixels.
IndexedImage Render(DecodedPicture&& picture, const RenderOptions& options) {
  const bool rowsAsDecoded = picture.rgb.empty() && !options.screen &&
                             (!picture.lines200 || options.lines == LineMode::kNative);
  if (!rowsAsDecoded) return Render(std::as_const(picture), options);
  IndexedImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.palette = ShownPalette(picture, options.palette);
  image.indices = std::move(picture.pixels);
  return image;
}

namespace {

// ToRgba into rgba, which holds the image's width x height pixels.
void WriteRgba(const IndexedImage& image, uint8_t* rgba) {
  const size_t count = static_cast<size_t>(image.width) * image.height;
  if (!image.rgb.empty()) {
    for (size_t i = 0; i < count; ++i) {
      const uint32_t word = RgbaWord(image.rgb[i]);
      std::memcpy(rgba + 4 * i, &word, 4);
    }
    return;
  }
  // An index past the palette gives transparent black.
  uint32_t lookup[256] = {};
  for (size_t i = 0; i < std::min<size_t>(image.palette.size(), 256); ++i) lookup[i] = RgbaWord(image.palette[i]);
  const uint8_t* indices = image.indices.data();
#if defined(__x86_64__)
  // A false result may leave part of the output written with wrong colours. That does no harm, as
  // the plain lookup below starts again from the first pixel and overwrites it all.
  if (__builtin_cpu_supports("ssse3") && SixteenColoursToRgba(indices, count, lookup, rgba)) return;
#endif
  IndicesToRgba(indices, count, lookup, rgba);
}

}  // namespace

// Wrapping the palette in a picture lets ShownPalette apply the same mode rules here as for a
// fully decoded one.
std::array<uint32_t, 16> SixteenColourWords(const std::vector<Rgb>& palette, PaletteMode mode) {
  DecodedPicture picture;
  picture.palette = palette;
  const std::vector<Rgb> shown = ShownPalette(picture, mode);
  std::array<uint32_t, 16> words{};  // past the palette: transparent black
  for (size_t i = 0; i < std::min<size_t>(shown.size(), 16); ++i) words[i] = RgbaWord(shown[i]);
  return words;
}

// The same line rules as in PlanRows, told as what follows each row, for the path that decodes
// straight to RGBA.
NextRow NextRowOf(bool lines200, LineMode lines) {
  if (!lines200) return NextRow::kNothing;
  switch (lines) {
    case LineMode::kDouble:
      return NextRow::kSame;
    case LineMode::kBlank:
      return NextRow::kBlack;
    case LineMode::kNative:
      break;
  }
  return NextRow::kNothing;
}

void SixteenColourNumbersToRgba(const uint8_t* colours, size_t count, const std::array<uint32_t, 16>& words,
                                uint8_t* out, RgbaInstructions use) {
  // The SSSE3 way reads the words of colours below 16 only, as these are.
#if defined(__x86_64__)
  if (use != RgbaInstructions::kPlain && __builtin_cpu_supports("ssse3") &&
      SixteenColoursToRgba(colours, count, words.data(), out)) {
    return;
  }
#endif
  // Masking keeps the lookup inside the 16 words: a colour of 18 reads word 2. It also redoes the
  // whole run if the SSSE3 way gave up partway.
  for (size_t i = 0; i < count; ++i) std::memcpy(out + 4 * i, &words[colours[i] & 15], 4);
}

std::vector<uint8_t> ToRgba(const IndexedImage& image) {
  std::vector<uint8_t> rgba(4 * static_cast<size_t>(image.width) * image.height);
  WriteRgba(image, rgba.data());
  return rgba;
}

// The choice of instructions reaches only the direct path; the other goes through WriteRgba, which
// decides from the processor alone. If DecodeMag fails, the image is left as it was.
bool DecodeToRgba(const MagFile& file, const RenderOptions& options, RgbaImage* image, std::string* error,
                  RgbaInstructions use) {
  if (!file.Colours256() && !options.screen) {
    return Decode16ToRgba(file, SixteenColourWords(file.palette, options.palette),
                          NextRowOf(file.Lines200(), options.lines), image, error, use);
  }
  DecodedPicture picture;
  if (!DecodeMag(file, options.screen, &picture, error)) return false;
  RenderToRgba(std::move(picture), options, image);
  return true;
}

void RenderToRgba(DecodedPicture&& picture, const RenderOptions& options, RgbaImage* image) {
  const IndexedImage indexed = Render(std::move(picture), options);
  image->width = indexed.width;
  image->height = indexed.height;
  // Unlike the vector in ToRgba, this buffer is not cleared first, which is sound because
  // WriteRgba fills all four bytes of each pixel.
  image->bytes.reset(new uint8_t[4 * static_cast<size_t>(indexed.width) * indexed.height]);
  WriteRgba(indexed, image->bytes.get());
}

}  // namespace codec
