// Decoding a MAG file into colour numbers: the 16-colour pictures through
// the viewer's own decoder core, so the tool sees the pixels the viewer
// draws, and the 256-colour pictures, which the viewer refuses, through a
// decoder of their own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mag_contents.h"

namespace codec {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenLines = 400;
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 25;

struct DecodedPicture {
  int width = 0;   // the picture's own rectangle, x0..x1
  int height = 0;  // y0..y1, in plane lines
  std::vector<uint8_t> pixels;  // colour numbers, row by row
  // When asked for: the 640 x 400 plane lines as the viewer leaves them after
  // drawing this file on a screen of colour 0, wrap-arounds and all.
  std::vector<uint8_t> screen;
  bool lines200 = false;
  bool colours256 = false;
  std::vector<Rgb> palette;  // the file's palette bytes
  // The colours the saving machine showed for them, where its DAC is not
  // the PC-98's (whose 16-colour registers take the top four bits, and
  // whose 256 colours are the bytes as stored); empty for the PC-98.
  std::vector<Rgb> shownPalette;
  // Colours instead of colour numbers, row by row, for a picture whose bytes
  // are no palette numbers (an MSX2+'s YJK screens); pixels is then empty.
  std::vector<Rgb> rgb;
};

// Why the header's rectangle cannot be decoded, or nothing when it can: a
// 16-colour picture wider than a line holds or starting below the screen,
// a picture with no pixels, or one too large to decode. The decoders, the
// tool's commands and the plug-ins all give this one reason.
std::string GeometryProblem(const MagFile& file);

// Decodes the picture; with withScreen also fills picture->screen. False,
// with the reason, for a picture the decoder cannot lay out.
bool DecodeMag(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error);

// RGBA bytes, four a pixel, row by row. The buffer is allocated without
// being cleared, as every byte of it is written.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::unique_ptr<uint8_t[]> bytes;
};

// What follows each decoded row in an RGBA image: nothing, the row again,
// or a row of black.
enum class NextRow { kNothing, kSame, kBlack };

// The instructions that turn colour numbers into RGBA: the fastest the
// processor has, or a slower set where it has that, which the tests hold
// against the fastest.
enum class RgbaInstructions { kFastest, kSsse3, kPlain };

// A 16-colour picture's rectangle straight to RGBA, colour number c shown
// as the RGBA word colours[c] (byte 0 red, in host byte order), without the
// colour numbers in between: the pixels Decode16 gives, each followed by
// next. False, with the reason, for what DecodeMag refuses.
bool Decode16ToRgba(const MagFile& file, const std::array<uint32_t, 16>& colours, NextRow next, RgbaImage* image,
                    std::string* error, RgbaInstructions use = RgbaInstructions::kFastest);

// The two decoders behind DecodeMag.
bool Decode16(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error);
bool Decode256(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error);

}  // namespace codec
