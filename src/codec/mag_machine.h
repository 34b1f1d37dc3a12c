// How the machine that saved a MAG file showed it, told by the header's
// machine byte: the DAC its palette bytes widen through, the pixel shape,
// and on an MSX the screen mode (the byte behind it), in whose YJK modes the
// bytes are colours of their own rather than palette numbers. Machine byte
// 0, which nearly every PC-98 file carries, and bytes no machine here owns,
// are the PC-98's reading, the one the viewer shows.
#pragma once

#include <string>

#include "decode.h"
#include "machine_colours.h"
#include "mag_contents.h"

namespace codec {

// What the picture's bytes are on the saving machine's screen.
enum class MsxScreen {
  kPaletteNumbers,   // one palette number a pixel (or a nibble)
  kScreen6,          // four pixels of 2 bits a byte of a line
  kYjkWithPalette,   // screen 11: YJK, a byte with bit 3 set a palette number
  kYjk,              // screen 12: YJK alone
};

struct MagMachine {
  const char* name = "PC-98";
  Dac dac = Dac::kPc98;
  bool pc98 = true;   // the viewer's reading: shape and colours as today
  int pixelWidth = 1;   // each stored pixel this many screen pixels wide ...
  bool tallPixels = false;  // ... and twice as tall as wide
  MsxScreen screen = MsxScreen::kPaletteNumbers;
  int msxMode = -1;  // the MSX screen mode byte, low two bits masked; -1 off an MSX
  std::string refusal;  // an MSX screen mode no decoder here knows, named
};

MagMachine MachineOf(const MagFile& file);

// The machine, its colours and shape in words, for `mag info`.
std::string MachineText(const MagMachine& machine, bool colours256);

// Turns the picture DecodeMag gave into the one the machine showed: its
// palette widened, its pixels reshaped, YJK bytes made colours. False, with
// the reason, for a machine and mode that has no PC-98 screen to give when
// withScreen asks for one.
bool ShowAsMachine(const MagFile& file, const MagMachine& machine, bool withScreen, DecodedPicture* picture,
                   std::string* error);

// The file as the machine's decoder reads it: where the bytes are the
// screen's own (YJK, screen 6), from the first whole column of the
// picture's first pixel, as the groups of bytes begin there; else as it is.
MagFile BytesFromColumnStart(const MagFile& file, const MagMachine& machine);

// The picture's width and height as ShowAsMachine gives them, from the
// width and height in stored pixels.
void ShownSize(const MagFile& file, const MagMachine& machine, int* width, int* height);

// Why the machine would show no dot of the picture (a 16-colour YJK
// picture one stored pixel wide holds no byte of YJK), or empty.
std::string EmptyShapeProblem(const MagFile& file, const MagMachine& machine);

}  // namespace codec
