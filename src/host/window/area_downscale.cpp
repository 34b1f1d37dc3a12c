#include "area_downscale.h"

#include <algorithm>
#include <array>

namespace host::window {
namespace {

struct Tap {
  int source;
  float weight;
};

// An output cell averages at least two source cells: any span two cells
// wide holds a one-dot dither in equal parts, whatever its phase, so a
// reduction by a hair is as free of beats as a reduction by half.
constexpr double kNarrowestSpan = 2;

// For each of out output cells along an axis of in source cells, the source
// cells its span covers and the share of each, the shares adding up to 1.
std::vector<std::vector<Tap>> Coverage(int in, int out) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(out));
  const double step = static_cast<double>(in) / out;
  const double span = std::min<double>(in, std::max(step, kNarrowestSpan));
  for (int o = 0; o < out; ++o) {
    // At the edges the span moves inward rather than shrinking.
    const double centre = std::clamp((o + 0.5) * step, span / 2, in - span / 2);
    const double from = std::max(0.0, centre - span / 2), to = std::min<double>(in, centre + span / 2);
    for (int s = static_cast<int>(from); s < in && s < to; ++s) {
      const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
      if (covered > 0) taps[static_cast<size_t>(o)].push_back({s, static_cast<float>(covered / (to - from))});
    }
  }
  return taps;
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

std::vector<uint32_t> AreaDownscale(const uint32_t* pixels, int width, int height, int outWidth, int outHeight) {
  const std::vector<std::vector<Tap>> columns = Coverage(width, outWidth);
  const std::vector<std::vector<Tap>> rows = Coverage(height, outHeight);
  // Across first: every source row reduced to outWidth cells of three channels.
  std::vector<std::array<float, 3>> across(static_cast<size_t>(height) * static_cast<size_t>(outWidth));
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < outWidth; ++x) {
      std::array<float, 3> sum{};
      for (const Tap& tap : columns[static_cast<size_t>(x)]) {
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * static_cast<float>(Channel(row[tap.source], 16 - 8 * c));
      }
      across[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] = sum;
    }
  }
  std::vector<uint32_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      std::array<float, 3> sum{};
      for (const Tap& tap : rows[static_cast<size_t>(y)]) {
        const size_t at = static_cast<size_t>(tap.source) * static_cast<size_t>(outWidth) + static_cast<size_t>(x);
        const auto& cell = across[at];
        for (int c = 0; c < 3; ++c) sum[c] += tap.weight * cell[c];
      }
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        const auto level = static_cast<uint32_t>(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
        pixel |= level << (16 - 8 * c);
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] = pixel;
    }
  }
  return out;
}

}  // namespace host::window
