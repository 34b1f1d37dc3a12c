// The MAG encoder: a picture of at most 16 colours into a MAG file that the
// viewer and every reader of the format decode to the same pixels.
//
// Each 4-pixel unit is either literal (2 bytes of pixel data) or a copy from
// one of the 15 distances whose source, inside the picture, holds the same
// pixels. A column's flag byte costs a byte of flag B only on the lines where
// it differs from the line above, so the encoder picks, column by column, the
// sequence of flag bytes down the picture that costs the fewest bytes in
// flag B and pixel data together, a shortest path over the 256 flag values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mag_contents.h"

namespace codec {

struct EncodeInput {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // colour numbers 0-15, row by row
  std::array<Rgb, 16> palette{};
  uint16_t x0 = 0;
  uint16_t y0 = 0;
  bool lines200 = false;
  std::string text;  // Shift-JIS bytes between the signature and the 1Ah; holds no 1Ah
};

// The areas the encoder chose, for reports and tests.
struct EncodedSizes {
  size_t flagA = 0, flagB = 0, pixels = 0;
};

// The whole file. The picture must fit the screen: x0 + width <= 640 and
// y0 + height <= 400.
std::vector<uint8_t> EncodeMag(const EncodeInput& input, EncodedSizes* sizes = nullptr);

}  // namespace codec
