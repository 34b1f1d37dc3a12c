#include "area_downscale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace host::window {
namespace {

std::vector<uint32_t> Checkerboard(int width, int height, uint32_t a, uint32_t b) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[static_cast<size_t>(y * width + x)] = (x + y) % 2 == 0 ? a : b;
  }
  return pixels;
}

int Level(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// A dither of one-dot steps reduced by any factor comes out as its mean
// colour everywhere: no moiré bands.
TEST(AreaDownscale, DitherBecomesItsMeanColourAtAnySize) {
  const std::vector<uint32_t> dither = Checkerboard(640, 400, 0xFFFFFF, 0x000000);
  const std::pair<int, int> sizes[] = {{320, 200}, {427, 267}, {500, 312}, {639, 399}, {100, 62}};
  for (const auto& [width, height] : sizes) {
    const std::vector<uint32_t> out = AreaDownscale(dither.data(), 640, 400, width, height);
    ASSERT_EQ(out.size(), static_cast<size_t>(width * height));
    int darkest = 255, lightest = 0;
    for (const uint32_t pixel : out) {
      darkest = std::min(darkest, Level(pixel, 8));
      lightest = std::max(lightest, Level(pixel, 8));
    }
    // Sampling would give 0 and 255.
    EXPECT_GE(darkest, 126) << width << "x" << height;
    EXPECT_LE(lightest, 129) << width << "x" << height;
  }
}

TEST(AreaDownscale, KeepsColoursAndTheirPlaces) {
  // Left half red, right half blue, halved: the halves stay apart and pure.
  std::vector<uint32_t> pixels(640 * 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) pixels[static_cast<size_t>(y * 640 + x)] = x < 320 ? 0xFF0000 : 0x0000FF;
  }
  const std::vector<uint32_t> out = AreaDownscale(pixels.data(), 640, 400, 320, 200);
  EXPECT_EQ(out[0], 0xFF0000u);
  EXPECT_EQ(out[159], 0xFF0000u);
  EXPECT_EQ(out[160], 0x0000FFu);
  EXPECT_EQ(out[199 * 320 + 319], 0x0000FFu);
}

}  // namespace
}  // namespace host::window
