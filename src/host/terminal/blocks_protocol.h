// The picture as 24-bit colour half blocks, which every terminal with
// direct colour draws: two pixels a cell, the text layer as characters over
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "terminal_protocol.h"

namespace host::terminal {

std::unique_ptr<PictureProtocol> MakeBlocksProtocol();

// Draws the picture (layout.width x layout.height pixels) as upper half
// blocks: each cell's foreground the upper pixel, its background the lower.
// The half block is an East Asian ambiguous character: a terminal that
// draws those two cells wide (ambiguousWide) gets blank cells in the mean
// of the two pixels instead, which every terminal draws one cell wide.
void DrawHalfBlocks(const std::vector<uint32_t>& pixels, const PictureLayout& layout, Grid& grid,
                    bool ambiguousWide = false);

// Draws the layout's rows of cells from firstRow on, of a picture of the
// layout's own pixels (cellWidth x cellHeight a cell), as half blocks: each
// half the mean of the pixels under it.
void DrawPictureRowsAsHalfBlocks(const std::vector<uint32_t>& pixels, const PictureLayout& layout, int firstRow,
                                 Grid& grid, bool ambiguousWide);

}  // namespace host::terminal
