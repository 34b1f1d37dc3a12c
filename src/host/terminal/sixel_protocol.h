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

// How many of the layout's rows of cells the sixel image covers: all but
// the terminal's last row, which shows the picture in half blocks.
int SixelImageRows(const PictureLayout& layout, int terminalRows);

// A sixel image of the layout's cell rows firstRow to firstRow + rowCount - 1
// of the picture (layout.width x layout.height pixels), at their place.
std::string SixelRows(const std::vector<uint32_t>& pixels, const PictureLayout& layout, int firstRow, int rowCount);

}  // namespace host::terminal
