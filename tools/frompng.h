// mag frompng FILE.png: a picture of at most 16 colours (or any, reduced
// with --quantize) into a small MAG file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "encoder.h"
#include "png_bytes.h"

namespace magtool {

int RunFrompng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The picture's colours as colour numbers and a palette: a palette PNG keeps
// its author's numbering where it fits in 16; other pictures number their
// colours in ascending RGB order, black first. More than 16 colours fail
// with the count unless quantize.
bool ToColourNumbers(const codec::PngPicture& png, bool quantize, codec::EncodeInput* input, std::string* error);

// The text the tool writes between the signature and the 1Ah: a 4-byte
// machine name and a blank user name field filling the 24 bytes the viewer
// shows on its name line, then the comment on the viewer's next line.
std::string MagText(const std::string& sjisComment);

}  // namespace magtool
