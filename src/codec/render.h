// Turning a decoded picture into the image a person sees: the colours as the
// analog palette shows them or as the file stores them, 200-line pictures
// doubled, with blank lines between, or as they are, and either the picture's
// own rectangle or the whole screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decode.h"

namespace codec {

enum class PaletteMode {
  // For a picture saved on another machine, both show the colours its DAC
  // showed.
  kAuto,       // registers for 16 colours; the full bytes for 256, which have no 4-bit registers
  kRegisters,  // the high four bits of each byte, scaled by 17
  kFull,       // the file's bytes as they stand
};

enum class LineMode {
  kDouble,  // each 200-line plane line shown twice
  kBlank,   // each plane line followed by a black raster line, as the hardware shows them
  kNative,  // one image line per plane line
};

struct RenderOptions {
  PaletteMode palette = PaletteMode::kAuto;
  LineMode lines = LineMode::kDouble;
  bool screen = false;  // the whole 640 x 400 screen instead of the picture's rectangle
};

// Pixels as indices into a palette of at most 257 colours (a 256-colour
// palette and the black of blank lines).
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;  // only when palette.size() <= 256
  std::vector<Rgb> palette;
  std::vector<Rgb> rgb;  // instead of indices when the palette has 257 colours
};

IndexedImage Render(const DecodedPicture& picture, const RenderOptions& options);
// The same, taking over the picture's pixels where the image shows its rows
// as they are, instead of copying them.
IndexedImage Render(DecodedPicture&& picture, const RenderOptions& options);

// RGBA bytes, four a pixel, row by row.
std::vector<uint8_t> ToRgba(const IndexedImage& image);

// The RGBA words (byte 0 red, in host byte order) of a 16-colour palette's
// colour numbers as Render and ToRgba show them; past the palette,
// transparent black.
std::array<uint32_t, 16> SixteenColourWords(const std::vector<Rgb>& palette, PaletteMode mode);
// Colour numbers, each below 16, to RGBA, colour c as the word words[c].
void SixteenColourNumbersToRgba(const uint8_t* colours, size_t count, const std::array<uint32_t, 16>& words,
                                uint8_t* out, RgbaInstructions use = RgbaInstructions::kFastest);
// What follows each row of a picture in RGBA under the line mode.
NextRow NextRowOf(bool lines200, LineMode lines);

// The file decoded and rendered straight to RGBA: the bytes of
// ToRgba(Render(picture, options)) for the picture DecodeMag gives, with
// the same refusals. A 16-colour picture's own rectangle goes from the
// plane bytes to RGBA in one pass, without the colour numbers in between;
// the whole screen and 256-colour pictures take the way through Render.
bool DecodeToRgba(const MagFile& file, const RenderOptions& options, RgbaImage* image, std::string* error,
                  RgbaInstructions use = RgbaInstructions::kFastest);

// ToRgba(Render(picture, options)) into an image of its own.
void RenderToRgba(DecodedPicture&& picture, const RenderOptions& options, RgbaImage* image);

}  // namespace codec
