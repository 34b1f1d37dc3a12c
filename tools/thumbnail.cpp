#include "thumbnail.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <ostream>

#include "exit_status.h"
#include "options.h"
#include "picture_file.h"
#include "png_bytes.h"
#include "render.h"
#include "safe_output.h"
#include "visible_text.h"

namespace magtool {

namespace {

constexpr long kDefaultSize = 256;
constexpr long kLargestSize = 4096;
// Allocations up to this size come from the heap and stay in it when freed
// (32 MB: the largest mmap threshold every glibc takes).
constexpr int kKeptAllocations = 32 << 20;

void PrintUsage(std::ostream& out) {
  out << "Usage: mag thumbnail [OPTION]... INPUT OUTPUT\n"
         "Write a PNG thumbnail of the MAG, MAKI01 (.MKI) or Pi (.PI) file INPUT to\n"
         "OUTPUT:\n"
         "the picture as topng shows it, 200-line pictures at their displayed\n"
         "height, scaled down to fit the size (never enlarged), each dot the\n"
         "average of what it covers. An existing OUTPUT is written over in place,\n"
         "as a thumbnail service that made it reads it back through its own open\n"
         "file; a new OUTPUT appears only when whole. An OUTPUT that is INPUT\n"
         "itself is refused.\n"
         "\n"
         "  -s, --size=N           fit N x N pixels (default 256, at most 4096)\n"
         "  -h, --help             show this help and exit\n"
         "\n"
         "Exit status: 0 when the thumbnail was written, 2 when not or when the call\n"
         "is wrong.\n";
}

// The source pixels one output pixel covers along one axis, with the share
// of the output each of them gives, in 256ths, summing to 256: an 8-bit
// level times the sum of the shares still fits 16 bits.
constexpr int kWhole = 256;

struct Taps {
  int first = 0;
  std::vector<uint16_t> weights;
};

std::vector<Taps> AreaTaps(int in, int out) {
  const double scale = static_cast<double>(in) / out;
  std::vector<Taps> taps(out);
  for (int o = 0; o < out; ++o) {
    const double low = o * scale, high = std::min<double>((o + 1) * scale, in);
    taps[o].first = static_cast<int>(low);
    // Each share rounded from the running total, so that they add up exactly.
    long given = 0;
    for (int s = taps[o].first; s < high; ++s) {
      const double total = (std::min<double>(high, s + 1) - low) / scale;
      const long upTo = std::lround(total * kWhole);
      taps[o].weights.push_back(static_cast<uint16_t>(upTo - given));
      given = upTo;
    }
  }
  return taps;
}

// A colour's three levels in three of a word's four 16-bit lanes, red
// lowest: a level times a share of at most 256, and the sum of such
// products over shares adding up to 256, stay within a lane, so one
// addition sums all three.
using Lanes = uint64_t;
Lanes ToLanes(const codec::Rgb& c) { return Lanes{c.r} | Lanes{c.g} << 16 | Lanes{c.b} << 32; }

// Up to this many source rows are summed in one pass over the columns, the
// sums kept in a register meanwhile rather than added to memory row by row.
constexpr size_t kRowsAtOnce = 4;

// Adds to sums, for each source column, the colours of rows rows in lanes,
// each row's through its table of colours times its share; or sets them
// when starting.
template <size_t rows>
void AddRows(const uint8_t* const* row, const std::array<Lanes, 256>* const* weighted, size_t width, bool starting,
             Lanes* sums) {
  for (size_t x = 0; x < width; ++x) {
    Lanes sum = starting ? 0 : sums[x];
    // Unrolled, so the rows' pointers stay in registers: at -O2 the compiler
    // otherwise keeps the loop, which takes three times as long.
#pragma GCC unroll 4
    for (size_t i = 0; i < rows; ++i) sum += (*weighted[i])[row[i][x]];
    sums[x] = sum;
  }
}

// The colours in lanes times each share a source row is taken at, made
// once for every share the taps hold rather than for every row.
class WeightedColours {
 public:
  WeightedColours(const std::array<Lanes, 256>& colours, const std::vector<Taps>& taps) {
    slots_.fill(kNone);
    for (const Taps& tap : taps) {
      for (uint16_t weight : tap.weights) {
        if (slots_[weight] != kNone) continue;
        slots_[weight] = static_cast<uint16_t>(tables_.size());
        std::array<Lanes, 256>& table = tables_.emplace_back();
        for (size_t c = 0; c < table.size(); ++c) table[c] = weight * colours[c];
      }
    }
  }
  const std::array<Lanes, 256>& Times(uint16_t weight) const { return tables_[slots_[weight]]; }

 private:
  static constexpr uint16_t kNone = 0xFFFF;
  std::array<uint16_t, kWhole + 1> slots_;
  std::vector<std::array<Lanes, 256>> tables_;
};

// Into sums, for each source column, the source rows the taps cover, each
// colour in lanes times the row's share.
void SumRows(const codec::IndexedImage& image, const Taps& taps, const WeightedColours& colours, Lanes* sums) {
  const size_t width = image.width;
  const std::array<Lanes, 256>* weighted[kRowsAtOnce];
  const uint8_t* rows[kRowsAtOnce];
  for (size_t done = 0; done < taps.weights.size();) {
    const size_t count = std::min(kRowsAtOnce, taps.weights.size() - done);
    for (size_t i = 0; i < count; ++i) {
      rows[i] = image.indices.data() + width * (taps.first + done + i);
      weighted[i] = &colours.Times(taps.weights[done + i]);
    }
    const bool starting = done == 0;
    switch (count) {
      case 1: AddRows<1>(rows, weighted, width, starting, sums); break;
      case 2: AddRows<2>(rows, weighted, width, starting, sums); break;
      case 3: AddRows<3>(rows, weighted, width, starting, sums); break;
      default: AddRows<4>(rows, weighted, width, starting, sums); break;
    }
    done += count;
  }
}

// One output pixel from the column sums the taps cover: red and blue in
// the two 32-bit halves of one word, green in another, each at most 256
// shares times a lane's 65280.
codec::Rgb SumColumns(const Lanes* sums, const Taps& taps) {
  constexpr Lanes kRedAndBlue = 0x0000FFFF0000FFFFu;
  uint64_t redAndBlue = 0, green = 0;
  const Lanes* column = sums + taps.first;
  for (uint16_t weight : taps.weights) {
    redAndBlue += weight * (*column & kRedAndBlue);
    green += weight * (*column >> 16 & 0xFFFF);
    ++column;
  }
  constexpr uint64_t kHalf = kWhole * kWhole / 2;
  return {static_cast<uint8_t>(((redAndBlue & 0xFFFFFFFF) + kHalf) >> 16), static_cast<uint8_t>((green + kHalf) >> 16),
          static_cast<uint8_t>(((redAndBlue >> 32) + kHalf) >> 16)};
}

// The same averages for a picture given as colours (an MSX2+'s YJK
// screens), a channel at a time: each output pixel's shares sum to
// 256 x 256, and 255 times that fits 32 bits.
std::vector<codec::Rgb> ScaleColours(const codec::IndexedImage& image, const std::vector<Taps>& across,
                                     const std::vector<Taps>& down) {
  const size_t width = image.width;
  std::vector<codec::Rgb> pixels;
  pixels.reserve(across.size() * down.size());
  std::vector<uint32_t> sums(3 * width);
  for (const Taps& rows : down) {
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t i = 0; i < rows.weights.size(); ++i) {
      const codec::Rgb* row = &image.rgb[(rows.first + i) * width];
      for (size_t x = 0; x < width; ++x) {
        sums[3 * x] += rows.weights[i] * row[x].r;
        sums[3 * x + 1] += rows.weights[i] * row[x].g;
        sums[3 * x + 2] += rows.weights[i] * row[x].b;
      }
    }
    for (const Taps& columns : across) {
      uint32_t total[3] = {};
      for (size_t i = 0; i < columns.weights.size(); ++i) {
        for (int c = 0; c < 3; ++c) total[c] += columns.weights[i] * sums[3 * (columns.first + i) + c];
      }
      constexpr uint32_t kHalf = kWhole * kWhole / 2;
      pixels.push_back({static_cast<uint8_t>((total[0] + kHalf) >> 16), static_cast<uint8_t>((total[1] + kHalf) >> 16),
                        static_cast<uint8_t>((total[2] + kHalf) >> 16)});
    }
  }
  return pixels;
}

}  // namespace

std::vector<codec::Rgb> ScaleToFit(const codec::IndexedImage& image, int lineHeight, int size, int* width, int* height) {
  const double shownHeight = static_cast<double>(image.height) * lineHeight;
  const double scale = std::min({1.0, static_cast<double>(size) / image.width, size / shownHeight});
  *width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
  *height = std::max(1, static_cast<int>(std::lround(shownHeight * scale)));
  // Averaging over the lines as shown, each repeated lineHeight times, is
  // averaging over the lines as stored at the same output height.
  const std::vector<Taps> across = AreaTaps(image.width, *width);
  const std::vector<Taps> down = AreaTaps(image.height, *height);
  if (!image.rgb.empty()) return ScaleColours(image, across, down);
  std::array<Lanes, 256> colours{};  // past the palette: black, as ToRgba shows it
  for (size_t c = 0; c < std::min<size_t>(image.palette.size(), colours.size()); ++c) colours[c] = ToLanes(image.palette[c]);
  const WeightedColours weighted(colours, down);

  // Each output row: down first, the source rows it covers summed into one
  // row of the source's width, then across that row.
  std::vector<Lanes> sums(image.width);
  std::vector<codec::Rgb> pixels(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y) {
    SumRows(image, down[y], weighted, sums.data());
    codec::Rgb* out = pixels.data() + static_cast<size_t>(y) * *width;
    for (int x = 0; x < *width; ++x) out[x] = SumColumns(sums.data(), across[x]);
  }
  return pixels;
}

namespace {

// The picture scaled; the file and its colour numbers are let go on return,
// before the PNG is made.
bool ScaledPicture(const std::string& input, int size, codec::IndexedImage* image, std::string* error) {
  std::vector<uint8_t> bytes;
  codec::DecodedPicture picture;
  if (!codec::ReadFileBytes(input, &bytes, error) || !codec::DecodePicture(std::move(bytes), false, &picture, error)) return false;
  const int lineHeight = picture.lines200 ? 2 : 1;
  const codec::IndexedImage shown = Render(std::move(picture), codec::RenderOptions{.lines = codec::LineMode::kNative});
  image->rgb = ScaleToFit(shown, lineHeight, size, &image->width, &image->height);
  return true;
}

bool WriteThumbnail(const std::string& input, const std::string& output, int size, std::string* error) {
  // The process lives for one thumbnail: what it frees is kept for what it
  // allocates next (the colour numbers' pages for the PNG's rows) instead
  // of going back to the system and being faulted in afresh, which took
  // a tenth of its time.
  mallopt(M_MMAP_THRESHOLD, kKeptAllocations);
  mallopt(M_TRIM_THRESHOLD, kKeptAllocations);
  // A thumbnail replaces the one it renews, but never its own picture.
  std::vector<FileIdentity> inputs;
  if (const auto identity = IdentityOf(input)) inputs.push_back(*identity);
  if (!CheckOutputTarget(output, ExistingOutput::kReplace, inputs, error)) return false;
  codec::IndexedImage image;
  std::vector<uint8_t> png;
  if (!ScaledPicture(input, size, &image, error) || !codec::EncodePng(image, &png, error)) return false;
  // A thumbnail service that made the output itself and holds it open
  // (tumbler) reads the result through its handle, so an existing output
  // is written into; a file renamed over it would go unseen. A new output
  // takes its name whole. Either way, the file manager reads the thumbnail
  // at once and makes it again should a crash lose it: no flush.
  if (IsExistingFileToFillInPlace(output)) return FillInPlace(output, png, error);
  return WriteOutputFile(output, png, ExistingOutput::kReplace, error, Flush::kSkip);
}

}  // namespace

int RunThumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedOptions options;
  std::string problem;
  const std::vector<OptionSpec> known = {{"size", 's', true}, {"help", 'h', false}};
  if (!ParseOptions(args, known, &options, &problem)) return WrongCall(err, "thumbnail", problem);
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  long size = kDefaultSize;
  if (auto value = options.Value("size"); value && !ParseNumber(*value, 1, kLargestSize, &size)) {
    return WrongCall(err, "thumbnail", "--size takes a number from 1 to " + std::to_string(kLargestSize));
  }
  if (options.operands.size() != 2) return WrongCall(err, "thumbnail", "give one INPUT and one OUTPUT");
  std::string error;
  if (!WriteThumbnail(options.operands[0], options.operands[1], static_cast<int>(size), &error)) {
    err << "mag thumbnail: " << VisibleText(options.operands[0]) << ": " << VisibleText(error) << "\n";
    return kExitAllFailedOrWrongCall;
  }
  return kExitAllWorked;
}

}  // namespace magtool
