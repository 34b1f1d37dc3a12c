// Reducing an RGB picture to 16 colours for the 16-colour display: a median
// cut over the picture's colours chooses the palette, each entry on the
// display's 4-bit levels, and Floyd-Steinberg error diffusion dithers the
// pixels onto it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "mag_contents.h"

namespace codec {

struct Quantized {
  std::array<Rgb, 16> palette{};
  int colours = 0;  // entries in use
  std::vector<uint8_t> pixels;
};

Quantized QuantizeTo16(const std::vector<Rgb>& pixels, int width, int height);

}  // namespace codec
