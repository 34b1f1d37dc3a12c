// The picture as kitty graphics protocol images (kitty, konsole): one
// image a terminal row, so that a change sends only the rows it touches,
// under the text layer's characters where the picture is reduced.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "terminal_protocol.h"

namespace host::terminal {

std::unique_ptr<PictureProtocol> MakeKittyProtocol();

// The picture's rows of pixels that kitty band `band` shows: those of the
// layout's row of cells `band`.
struct KittyBandRows {
  int first = 0, count = 0;
};
KittyBandRows KittyBandRowsOf(const PictureLayout& layout, int band);

// A kitty graphics protocol image (zlib-compressed RGB) of band `band` of
// the picture (layout.width x layout.height pixels), placed at its row of
// the layout under the text at its own size; it replaces what was shown
// there before.
std::string KittyBand(const uint32_t* pixels, const PictureLayout& layout, int band);

}  // namespace host::terminal
