#include "thumbnail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "exit_status.h"
#include "options.h"
#include "png_io.h"
#include "render.h"

namespace magtool {

namespace {

constexpr long kDefaultSize = 256;
constexpr long kLargestSize = 4096;

void PrintUsage(std::ostream& out) {
  out << "Usage: mag thumbnail [OPTION]... INPUT OUTPUT\n"
         "Write a PNG thumbnail of the MAG file INPUT to OUTPUT: the picture the\n"
         "viewer shows, 200-line pictures at their displayed height, scaled down\n"
         "to fit the size (never enlarged), each dot the average of what it covers.\n"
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

// Writes the bytes to a fresh file beside path and renames it over path, so
// a reader never sees half a thumbnail and a failure leaves nothing behind.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *error = "cannot create a file beside " + path;
    return false;
  }
  // mkstemp makes the file private; give it the permissions any new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  bool written = fchmod(fd, 0666 & ~mask) == 0;
  for (size_t done = 0; written && done < bytes.size();) {
    const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
    written = count > 0;
    if (written) done += static_cast<size_t>(count);
  }
  written = close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteThumbnail(const std::string& input, const std::string& output, int size, std::string* error) {
  MagFile file;
  RgbaImage rgba;
  if (!LoadMagFile(input, &file, error) || !DecodeToRgba(file, RenderOptions{}, &rgba, error)) return false;
  IndexedImage image;
  image.rgb = ScaleToFit(rgba, size, &image.width, &image.height);
  std::vector<uint8_t> png;
  return EncodePng(image, &png, error) && WriteWhole(output, png, error);
}

}  // namespace

std::vector<Rgb> ScaleToFit(const RgbaImage& image, int size, int* width, int* height) {
  const double scale = std::min({1.0, static_cast<double>(size) / image.width, static_cast<double>(size) / image.height});
  *width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
  *height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
  const std::vector<Taps> across = AreaTaps(image.width, *width);
  const std::vector<Taps> down = AreaTaps(image.height, *height);

  // Each output row: down first, the source rows it covers summed into one
  // row of the source's width, 16 bytes at a time in vectors the compiler
  // maps to the processor's, then across that row.
  using Bytes = uint8_t __attribute__((vector_size(16)));
  using Sums = uint16_t __attribute__((vector_size(32)));
  const size_t rowBytes = 4 * static_cast<size_t>(image.width);
  const size_t wholeBlocks = rowBytes / 16, blocks = (rowBytes + 15) / 16;
  std::vector<Sums> column(blocks);
  std::vector<Rgb> pixels(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y) {
    std::fill(column.begin(), column.end(), Sums{});
    const uint8_t* source = image.bytes.get() + rowBytes * down[y].first;
    for (uint16_t weight : down[y].weights) {
      for (size_t i = 0; i < wholeBlocks; ++i) {
        Bytes bytes;
        std::memcpy(&bytes, source + 16 * i, 16);
        column[i] += weight * __builtin_convertvector(bytes, Sums);
      }
      if (wholeBlocks < blocks) {
        Bytes bytes{};
        std::memcpy(&bytes, source + 16 * wholeBlocks, rowBytes % 16);
        column[wholeBlocks] += weight * __builtin_convertvector(bytes, Sums);
      }
      source += rowBytes;
    }
    const uint16_t* summed = reinterpret_cast<const uint16_t*>(column.data());
    Rgb* out = pixels.data() + static_cast<size_t>(y) * *width;
    for (int x = 0; x < *width; ++x) {
      uint32_t r = 0, g = 0, b = 0;
      const uint16_t* pixel = summed + 4 * static_cast<size_t>(across[x].first);
      for (uint16_t weight : across[x].weights) {
        r += uint32_t{weight} * pixel[0];
        g += uint32_t{weight} * pixel[1];
        b += uint32_t{weight} * pixel[2];
        pixel += 4;
      }
      constexpr uint32_t kHalf = kWhole * kWhole / 2;
      out[x] = {static_cast<uint8_t>((r + kHalf) >> 16), static_cast<uint8_t>((g + kHalf) >> 16),
                static_cast<uint8_t>((b + kHalf) >> 16)};
    }
  }
  return pixels;
}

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
    err << "mag thumbnail: " << options.operands[0] << ": " << error << "\n";
    return kExitAllFailedOrWrongCall;
  }
  return kExitAllWorked;
}

}  // namespace magtool
