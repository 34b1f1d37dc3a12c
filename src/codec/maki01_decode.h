// Decoding a MAKI01 picture into colour numbers or straight to RGBA, with
// the MAG pictures' rendering: the palette's 4-bit levels, 200-line
// pictures doubled or with blank lines between, the picture's rectangle or
// the whole screen. The viewer shows MAG pictures only; these decoders are
// the tool's and the plug-ins'.
#pragma once

#include <string>

#include "decode.h"
#include "maki01_file.h"
#include "render.h"

namespace codec {

// The picture's colour numbers; with withScreen also the 640 x 400 screen
// of colour 0 with the picture placed at (x0, y0). A file cut short, or one
// whose areas run out early, decodes with zeros for what is missing. False,
// with the reason, for a picture MakiRefusal names.
// use: the instructions, the fastest the processor has or the plain ones,
// which the tests hold against the fastest.
bool DecodeMaki(const MakiFile& file, bool withScreen, DecodedPicture* picture, std::string* error,
                RgbaInstructions use = RgbaInstructions::kFastest);

// The bytes of ToRgba(Render(picture, options)) for the picture DecodeMaki
// gives, the picture's own rectangle without the colour numbers in between.
bool DecodeMakiToRgba(const MakiFile& file, const RenderOptions& options, RgbaImage* image, std::string* error,
                      RgbaInstructions use = RgbaInstructions::kFastest);

}  // namespace codec
