// Smooth reduction of the screen picture for a window smaller than it:
// each output pixel is the average of the source area it covers, so the
// one-dot dither patterns of MAG pictures turn into their mean colour
// instead of the moiré that sampling every n-th dot gives.
#pragma once

#include <cstdint>
#include <vector>

namespace host::window {

// Reduces width x height pixels (0x00RRGGBB, row by row) to outWidth x
// outHeight, each no larger than the source's and at least 1.
std::vector<uint32_t> AreaDownscale(const uint32_t* pixels, int width, int height, int outWidth, int outHeight);

}  // namespace host::window
