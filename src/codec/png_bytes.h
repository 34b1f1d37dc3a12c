// PNG in memory: encoding the codec's indexed images, and decoding any PNG
// through libpng, either as palette indices (a palette PNG, indices kept as
// the picture's author numbered them) or as RGB.
#pragma once

#include <string>
#include <vector>

#include "render.h"

namespace codec {

// A palette PNG (4 bits a pixel for up to 16 colours) or, for an image given
// as colours, an RGB PNG, compressed on up to workers threads.
bool EncodePng(const IndexedImage& image, std::vector<uint8_t>* png, std::string* error, int workers = 1);

struct PngPicture {
  int width = 0;
  int height = 0;
  bool indexed = false;          // a palette PNG: indices and palette are filled
  std::vector<uint8_t> indices;  // one a pixel
  std::vector<Rgb> palette;      // the PNG's palette entries
  std::vector<Rgb> rgb;          // for other PNGs: one a pixel; alpha composited over black
};

// The width and height the PNG's header declares, read without decoding
// anything; false with the reason when the bytes do not begin a PNG.
bool PngDeclaredSize(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height, std::string* error);
bool DecodePng(const std::vector<uint8_t>& png, PngPicture* picture, std::string* error);

// The picture's pixels as colours, whatever its kind.
std::vector<Rgb> PixelColours(const PngPicture& picture);

}  // namespace codec
