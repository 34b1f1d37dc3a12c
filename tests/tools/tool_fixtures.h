// Fixtures the tool's tests share: 256-colour MAG files, which the shared
// fixture builder (16 colours only) does not make, and reading MAG bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mag_contents.h"

namespace tool_test {

// A 256-colour MAG file of width x height pixel bytes at (x0, y0): a unit
// equal to the one a line up is copied (nibble 4), every other is literal.
// The palette entry i is red i, green 255 - i, blue i / 2.
std::vector<uint8_t> Make256(int width, int height, const std::vector<uint8_t>& pixels, uint16_t x0 = 0,
                             uint16_t y0 = 0);

// The bytes parsed; fails the test when they are not a MAG file.
codec::MagFile Parse(const std::vector<uint8_t>& bytes);

}  // namespace tool_test
