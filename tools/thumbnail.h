// mag thumbnail [--size N] INPUT OUTPUT: the picture as a person sees it
// (200-line pictures at their displayed height), scaled down to fit N x N,
// as a PNG, for the file managers' thumbnailers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render.h"

namespace magtool {

int RunThumbnail(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The image of colour numbers, each of its lines shown lineHeight times
// (2 for a 200-line picture), scaled to fit size x size at that shape;
// never enlarged. Each output pixel is the average of the source area it
// covers, the fractional pixels at its edges weighted by how much of them
// it covers. An index past the palette counts as black.
std::vector<codec::Rgb> ScaleToFit(const codec::IndexedImage& image, int lineHeight, int size, int* width, int* height);

}  // namespace magtool
