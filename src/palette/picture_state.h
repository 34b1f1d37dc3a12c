// The program-wide state of the picture last loaded: its MAG header with its
// palette directly behind it. Each load reads the 80 bytes of both over them
// in one request, so a short read leaves the older bytes in place; the tone
// and fade operations scale the palette until the next load. Both are zero at
// program start.
#pragma once

#include "mag_header.h"

#pragma pack(push, 1)
struct PictureState {
  MagHeader header;
  Palette palette;
};
#pragma pack(pop)

static_assert(sizeof(PictureState) == 80, "header and palette are read as one 80-byte block");

extern PictureState currentPicture;
