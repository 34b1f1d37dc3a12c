// The picture files the tool and the plug-ins read, told by their first
// bytes: MAG (MAKI02) and the older MAKI01A and MAKI01B, each decoded by
// its own decoder to the same kind of picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode.h"
#include "render.h"

namespace codec {

// Whether the bytes begin as a MAKI01 picture; anything else is read as MAG.
bool IsMakiPicture(const std::vector<uint8_t>& bytes);

// The picture's colour numbers (with withScreen, also the screen), as
// DecodeMag or DecodeMaki gives them; false with the reason for a file that
// is neither or that its decoder refuses.
bool DecodePicture(std::vector<uint8_t> bytes, bool withScreen, DecodedPicture* picture, std::string* error);

// The picture rendered straight to RGBA, as DecodeToRgba or DecodeMakiToRgba
// gives it.
bool DecodePictureToRgba(std::vector<uint8_t> bytes, const RenderOptions& options, RgbaImage* image,
                         std::string* error);

}  // namespace codec
