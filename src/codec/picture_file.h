// Decoding any picture file of the format table, told by its first bytes
// (or those behind a MacBinary header), to the same kind of picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode.h"
#include "render.h"

namespace codec {

// The picture's colour numbers (with withScreen, also the screen), as its
// format's decoder gives them; false with the reason for a file that no
// format reads or that its decoder refuses.
bool DecodePicture(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error);

// The picture rendered straight to RGBA.
bool DecodePictureToRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image,
                         std::string* error);

}  // namespace codec
