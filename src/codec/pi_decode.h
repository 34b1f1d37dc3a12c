// Decoding a Pi picture's bit stream into colour numbers, with the palette
// as the saving machine showed it.
#pragma once

#include <string>

#include "decode.h"
#include "pi_file.h"

namespace codec {

// How far the bit stream went: the pixels it gave, and where it ended too
// soon, why (empty when it gave them all).
struct PiStreamEnd {
  uint64_t pixels = 0;
  uint64_t streamBytes = 0;  // of the stream, the bytes it read from
  std::string damage;
};

// The picture's colour numbers (with withScreen, also the 640 x 400 screen
// of colour 0 with the picture at its top left). A stream that ends too
// soon leaves colour 0 for the rest. False, with the reason, for a picture
// PiRefusal names.
bool DecodePi(const PiFile& file, bool withScreen, DecodedPicture* picture, std::string* error,
              PiStreamEnd* end = nullptr);

// The colours the machine showed for the file's palette; empty for the
// PC-98, whose rule Render knows.
std::vector<Rgb> ShownPiPalette(const PiFile& file);

}  // namespace codec
