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

// The source lines of the 640 x 400 frame that kitty band `band` shows.
struct SourceLines {
  int first = 0, count = 0;
};
SourceLines KittyBandLines(const PictureLayout& layout, int band);

// A kitty graphics protocol image (zlib-compressed RGB) of band `band` of
// the 640 x 400 frame, placed over its row of the layout under the text;
// it replaces what was shown there before.
std::string KittyBand(const uint32_t* frame, const PictureLayout& layout, int band);

}  // namespace host::terminal
