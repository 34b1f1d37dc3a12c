// The picture as sixels (xterm -ti vt340, mlterm, foot, WezTerm): the rows
// of cells that changed drawn again, the text layer as characters over a
// reduced picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal_protocol.h"

namespace host::terminal {

std::unique_ptr<PictureProtocol> MakeSixelProtocol();

// A sixel image of the layout's cell rows firstRow to firstRow + rowCount - 1
// of the picture (layout.width x layout.height pixels), at its place.
std::string SixelRows(const std::vector<uint32_t>& pixels, const PictureLayout& layout, int firstRow, int rowCount);

}  // namespace host::terminal
