// mag thumbnail [--size N] INPUT OUTPUT: the picture as a person sees it
// (200-line pictures at their displayed height), scaled down to fit N x N,
// as a PNG, for the file managers' thumbnailers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "decode.h"
#include "mag_contents.h"

namespace magtool {

int RunThumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The image scaled to fit size x size, keeping its shape; never enlarged.
// Each output pixel is the average of the source area it covers, the
// fractional pixels at its edges weighted by how much of them it covers.
std::vector<Rgb> ScaleToFit(const RgbaImage& image, int size, int* width, int* height);

}  // namespace magtool
