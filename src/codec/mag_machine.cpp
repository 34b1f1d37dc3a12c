/*
 * Tells from the header's machine bytes how the saving machine showed a picture, and turns the
 * decoded picture into that. MachineOf comes first, and the MagMachine it fills steers all the
 * rest. For a machine other than the PC-98, BytesFromColumnStart then adjusts the file, DecodeMag
 * decodes it, and ShowAsMachine reshapes the result in place. ShownSize works out the same size
 * from the header alone, so a change to the reshaping must be made in both.
 */
#include "mag_machine.h"

#include <algorithm>
#include <cstdio>

namespace codec {

namespace {

constexpr uint8_t kPc88Va = 0x88, kMsx = 0x03, kX68000 = 0x68, kPc8001 = 0x80, kMacintosh = 0x99;

MagMachine Msx(uint8_t modeByte) {
  MagMachine machine;
  machine.name = "MSX";
  machine.dac = Dac::k3Bits;
  machine.pc98 = false;
  // The low two bits do not tell modes apart: 45h is read as 44h.
  machine.msxMode = modeByte & 0xFC;
  switch (machine.msxMode) {
    // These modes keep the defaults: palette numbers in square pixels.
    case 0x00:
    case 0x14:
    case 0x54:
      break;
    case 0x04:
      machine.tallPixels = true;
      break;
    case 0x10:
    case 0x50:
      machine.pixelWidth = 2;
      break;
    case 0x20:
      machine.screen = MsxScreen::kYjkWithPalette;
      machine.pixelWidth = 2;
      break;
    case 0x24:
      machine.screen = MsxScreen::kYjkWithPalette;
      break;
    case 0x40:
      machine.screen = MsxScreen::kYjk;
      machine.pixelWidth = 2;
      break;
    case 0x44:
      machine.screen = MsxScreen::kYjk;
      break;
    case 0x60:
      machine.screen = MsxScreen::kScreen6;
      break;
    case 0x64:
      machine.screen = MsxScreen::kScreen6;
      machine.tallPixels = true;
      break;
    // The name, DAC and mode stay filled in beside the refusal, so that MachineText can still name
    // the mode. Callers must test refusal before they decode.
    default: {
      char text[96];
      std::snprintf(text, sizeof text, "an MSX picture in screen mode %02Xh, which this reader does not know",
                    machine.msxMode);
      machine.refusal = text;
    }
  }
  return machine;
}

// A YJK pixel's channel, clamped to 5 bits.
int Clamp5(int value) { return std::clamp(value, 0, 31); }

// The top three bits fill the low three, so that the range's ends are met: 0 gives 0, 16 gives 132
// and 31 gives 255.
uint8_t Widen5(int level) { return static_cast<uint8_t>(level << 3 | level >> 2); }

// Pixel x of a row of YJK bytes: Y in each byte's top five bits, K and J
// in the low three of the group of four's bytes 0-1 and 2-3. In screen 11
// a byte whose bit 3 is set is a palette number (its top four bits). A
// group cut short by the row's end shows Y as grey.
Rgb YjkColour(const uint8_t* row, int width, int x, const std::vector<Rgb>& palette, bool withPalette) {
  const int y = row[x] >> 3;
  // The lowest bit of y is the byte's bit 3. Byte A8h gives y = 21, which is odd, so the colour is
  // palette entry 10.
  if (withPalette && (y & 1)) return palette[y >> 1];
  // x | 3 is the last byte of the group. In a row of 10 bytes, pixel 8 would need byte 11, so its
  // K and J cannot be read.
  if ((x | 3) >= width) return {Widen5(y), Widen5(y), Widen5(y)};
  const uint8_t* group = row + (x & ~3);
  int k = (group[0] & 7) | (group[1] & 7) << 3;
  int j = (group[2] & 7) | (group[3] & 7) << 3;
  // K and J are signed 6-bit numbers: where bit 5 is set, 64 is taken off, so 63 becomes -1 and 32
  // becomes -32.
  k -= (k & 32) << 1;
  j -= (j & 32) << 1;
  // (5Y - 2J - K) / 4, rounded to nearest with halves up.
  const int b = (5 * y - 2 * j - k + 2) >> 2;
  // The sums leave the 5-bit range, Y + J running from -32 to 62, and Widen5 holds only for 0 to
  // 31.
  return {Widen5(Clamp5(y + j)), Widen5(Clamp5(y + k)), Widen5(Clamp5(b))};
}

// The picture's bytes: two colour numbers a byte in a 16-colour file, one
// in a 256-colour file.
std::vector<uint8_t> StoredBytes(const DecodedPicture& picture, int* bytesPerRow) {
  if (picture.colours256) {
    *bytesPerRow = picture.width;
    return picture.pixels;
  }
  *bytesPerRow = (picture.width + 1) / 2;
  // The bytes must start as 0, since each pixel is ORed into its half.
  std::vector<uint8_t> bytes(static_cast<size_t>(*bytesPerRow) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const uint8_t* row = &picture.pixels[static_cast<size_t>(y) * picture.width];
    for (int x = 0; x < picture.width; ++x) {
      // An even x goes to the high nibble. A row of 3, 10, 5 becomes 3Ah, 50h, the last low nibble
      // staying 0.
      bytes[static_cast<size_t>(y) * *bytesPerRow + x / 2] |= static_cast<uint8_t>(row[x] << (x % 2 ? 0 : 4));
    }
  }
  return bytes;
}

// A YJK pixel a byte; in a 16-colour file a byte is two colour numbers,
// and a last byte half in the picture is none of it.
void ToYjk(const MagMachine& machine, DecodedPicture* picture) {
  int bytesPerRow = 0;
  const std::vector<uint8_t> bytes = StoredBytes(*picture, &bytesPerRow);
  // The width in whole bytes may be less than bytesPerRow: 5 stored pixels take 3 bytes a row but
  // give 2 YJK pixels. Rows must therefore be stepped by bytesPerRow.
  const int width = picture->colours256 ? picture->width : picture->width / 2;
  const bool withPalette = machine.screen == MsxScreen::kYjkWithPalette;
  std::vector<Rgb> rgb(static_cast<size_t>(width) * picture->height);
  for (int y = 0; y < picture->height; ++y) {
    const uint8_t* row = &bytes[static_cast<size_t>(y) * bytesPerRow];
    for (int x = 0; x < width; ++x) {
      rgb[static_cast<size_t>(y) * width + x] = YjkColour(row, width, x, picture->shownPalette, withPalette);
    }
  }
  picture->width = width;
  picture->rgb = std::move(rgb);
  // From here the colours are in rgb alone; ShowAsMachine tells by rgb being filled which of the
  // two to widen.
  picture->pixels.clear();
}

// Screen 6: each byte four pixels of two bits, the leftmost in the top bits.
void ToScreen6(DecodedPicture* picture) {
  int bytesPerRow = 0;
  const std::vector<uint8_t> bytes = StoredBytes(*picture, &bytesPerRow);
  const int width = 4 * bytesPerRow;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * picture->height);
  // One index can run through all rows because each is a whole number of bytes, four pixels each.
  // Byte 1Bh gives 0, 1, 2, 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = bytes[i / 4] >> (6 - 2 * (i % 4)) & 3;
  picture->width = width;
  picture->pixels = std::move(pixels);
}

// Doubles every element in place along its row. width and height are those before the doubling.
template <typename T>
std::vector<T> Widened(const std::vector<T>& row, int width, int height) {
  std::vector<T> out(2 * row.size());
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) out[2 * i] = out[2 * i + 1] = row[i];
  return out;
}

// The first pixel the machine's decoder reads of each line.
uint16_t FirstPixelRead(const MagFile& file, const MagMachine& machine) {
  if (machine.screen == MsxScreen::kPaletteNumbers) return file.header.x0;
  // The mask works because a column is 8 or 4 pixels, a power of two: with 8, x0 = 13 becomes 8.
  return static_cast<uint16_t>(file.header.x0 & ~(GeometryOfFile(file).pixelsPerColumn - 1));
}

}  // namespace

MagMachine MachineOf(const MagFile& file) {
  const bool lines200 = file.Lines200();
  MagMachine machine;
  // Holds for the PC-88VA, the PC-98 and codes not listed; the other cases set the shape
  // themselves.
  machine.tallPixels = lines200;
  switch (file.header.machineCode) {
    case kPc88Va:
      machine.name = "PC-88VA";
      machine.dac = lines200 ? Dac::k4Bits : Dac::kRgb565;
      // At 200 lines the PC-88VA counts as the PC-98's reading, so its pictures take the plain
      // decoding path.
      machine.pc98 = lines200;
      break;
    case kMsx:
      // Starts from a fresh MagMachine, so the header's 200-line bit has no say in an MSX
      // picture's shape.
      return Msx(file.header.machineFlags);
    case kX68000:
      machine.name = "X68000";
      machine.dac = Dac::kX68000;
      machine.tallPixels = false;
      machine.pc98 = false;
      break;
    case kPc8001:
      machine.name = "PC-8001";
      machine.dac = Dac::kAsStored;
      machine.tallPixels = true;
      machine.pc98 = false;
      break;
    case kMacintosh:
      machine.name = "Macintosh";
      machine.dac = Dac::kAsStored;
      machine.tallPixels = false;
      machine.pc98 = false;
      break;
    default:
      break;
  }
  return machine;
}

std::string MachineText(const MagMachine& machine, bool colours256) {
  std::string text = machine.name;
  if (machine.msxMode >= 0) {
    char mode[32];
    std::snprintf(mode, sizeof mode, ", screen mode %02Xh", machine.msxMode);
    text += mode;
    if (machine.screen == MsxScreen::kScreen6) text += " (screen 6, 4 colours)";
    if (machine.screen == MsxScreen::kYjkWithPalette) text += " (screen 11, YJK and palette)";
    if (machine.screen == MsxScreen::kYjk) text += " (screen 12, YJK)";
  }
  if (!machine.refusal.empty()) return text + ", unknown";
  text += ", " + std::string(DacText(machine.dac, colours256));
  // No mode that Msx knows is both double in width and tall, so the order of these two tests loses
  // nothing.
  if (machine.pixelWidth == 2) return text + ", pixels twice as wide as tall";
  return text + (machine.tallPixels ? ", pixels twice as tall as wide" : ", square pixels");
}

// file must be the one the picture was decoded from, with x0 already moved by
// BytesFromColumnStart. Every refusal comes before the first change, so a failed call leaves the
// picture as it was.
bool ShowAsMachine(const MagFile& file, const MagMachine& machine, bool withScreen, DecodedPicture* picture,
                   std::string* error) {
  if (!machine.refusal.empty()) {
    *error = machine.refusal;
    return false;
  }
  // Tall pixels alone do not count as reshaped, so such a picture may still be given with its
  // screen.
  const bool reshaped = machine.pixelWidth != 1 || machine.screen != MsxScreen::kPaletteNumbers;
  if (withScreen && reshaped) {
    *error = std::string("the whole screen is the PC-98's, and this picture was saved on an ") + machine.name +
             " in a screen mode of its own";
    return false;
  }
  if (std::string problem = EmptyShapeProblem(file, machine); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  picture->shownPalette = file.palette;
  // Has to come before the switch, as ToYjk takes its palette colours from shownPalette.
  for (Rgb& colour : picture->shownPalette) colour = Widen(colour, machine.dac, file.Colours256());
  // The height stays in stored lines and this flag carries the tall shape, while ShownSize doubles
  // the lines itself.
  picture->lines200 = machine.tallPixels;
  switch (machine.screen) {
    case MsxScreen::kYjk:
    case MsxScreen::kYjkWithPalette:
      ToYjk(machine, picture);
      break;
    case MsxScreen::kScreen6:
      ToScreen6(picture);
      break;
    case MsxScreen::kPaletteNumbers:
      break;
  }
  // Comes after the switch, so that the machine's own pixels are doubled and not the stored ones.
  if (machine.pixelWidth == 2) {
    if (picture->rgb.empty()) {
      picture->pixels = Widened(picture->pixels, picture->width, picture->height);
    } else {
      picture->rgb = Widened(picture->rgb, picture->width, picture->height);
    }
    picture->width *= 2;
  }
  return true;
}

MagFile BytesFromColumnStart(const MagFile& file, const MagMachine& machine) {
  MagFile aligned = file;
  aligned.header.x0 = FirstPixelRead(file, machine);
  return aligned;
}

void ShownSize(const MagFile& file, const MagMachine& machine, int* width, int* height) {
  Geometry shape = GeometryOfFile(file);
  // With x0 = 13 and x1 = 20, palette numbers give 8 pixels, but bytes read from column start 8
  // give 13. The result is the same for a file already aligned.
  shape.width = file.header.x1 - FirstPixelRead(file, machine) + 1;
  int shown = shape.width;
  // Must match ToScreen6: 3 stored pixels in 16 colours fill 2 bytes, which show as 8 pixels.
  if (machine.screen == MsxScreen::kScreen6) shown = 4 * (file.Colours256() ? shape.width : (shape.width + 1) / 2);
  if (machine.screen == MsxScreen::kYjk || machine.screen == MsxScreen::kYjkWithPalette) {
    shown = file.Colours256() ? shape.width : shape.width / 2;
  }
  *width = shown * machine.pixelWidth;
  *height = machine.tallPixels ? 2 * shape.lines : shape.lines;
}

std::string EmptyShapeProblem(const MagFile& file, const MagMachine& machine) {
  int width = 0, height = 0;
  ShownSize(file, machine, &width, &height);
  // One stored 16-colour pixel in a YJK mode comes out as 1 / 2 = 0 wide. Bad geometry would end
  // here too, under the wrong reason, so callers check GeometryProblem first.
  if (width > 0 && height > 0) return {};
  return std::string("the picture is too narrow for its screen mode on the ") + machine.name +
         ": one stored pixel a line holds no whole byte of its colours";
}

}  // namespace codec
