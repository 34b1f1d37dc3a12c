/*
 * Cuts a Pi picture into header fields, palette and the start of its bit stream, then answers two
 * questions from those fields: whether the picture can be decoded, and how its machine showed it.
 * Parsing runs front to back, since the place of each part follows from the length of the one
 * before it. The checks there are on lengths alone: an odd depth or an empty picture still parses,
 * and PiRefusal turns it down, so such a file can still be described.
 */
#include "pi_file.h"

#include <algorithm>
#include <string_view>

#include "decode.h"

namespace codec {

namespace {

uint16_t BigEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

constexpr uint64_t kHeaderBytes = 10;  // mode to the extension's length

// The default palette of a file that stores none: for 16 colours the eight
// digital colours (bit 0 blue, bit 1 red, bit 2 green) at full level and
// again at half level, the PC-98's own start-up palette; for 256 colours
// green, red and blue in 3, 3 and 2 bits of the number.
std::vector<Rgb> DefaultPalette(int colours) {
  std::vector<Rgb> palette(colours);
  for (int i = 0; i < colours; ++i) {
    if (colours == 16) {
      const uint8_t level = i < 8 ? 0xFF : 0x77;
      // The order is red, green, blue: number 5 (bits 0 and 2) gives {0, FFh, FFh}, and number 13
      // the same at 77h.
      palette[i] = {static_cast<uint8_t>(i & 2 ? level : 0), static_cast<uint8_t>(i & 4 ? level : 0),
                    static_cast<uint8_t>(i & 1 ? level : 0)};
      // Number 8 has none of the three colour bits, so the rule above would make it a second
      // black.
      if (i == 8) palette[i] = {0x77, 0x77, 0x77};
    } else {
      // Number B1h has green 5, red 4 and blue 1, which gives {145, 182, 85}.
      palette[i] = {static_cast<uint8_t>((i >> 2 & 7) * 255 / 7), static_cast<uint8_t>((i >> 5 & 7) * 255 / 7),
                    static_cast<uint8_t>((i & 3) * 85)};
    }
  }
  return palette;
}

}  // namespace

// On failure the fields read so far stay filled in, so a caller must not use the file after false.
bool ParsePiFile(std::vector<uint8_t> bytes, PiFile* file, std::string* error) {
  if (!format::IsPiPicture(bytes.data(), bytes.size())) {
    *error = "not a Pi picture: it does not begin with \"Pi\"";
    return false;
  }
  const auto commentBegin = bytes.begin() + format::kPiSignature.size();
  const auto commentEnd = std::find_if(commentBegin, bytes.end(), [](uint8_t b) { return b == kCommentEnd || b == 0; });
  // The search starts at the comment's end itself: where a 0 ended the comment, that same byte
  // ends the block.
  const auto blockEnd = std::find(commentEnd, bytes.end(), 0);
  if (blockEnd == bytes.end()) {
    *error = "the file ends inside the comment (no 0 byte ends it)";
    return false;
  }
  file->comment.assign(commentBegin, commentEnd);
  // A 0 byte was found, so this is at most the file's size and the subtraction below cannot wrap.
  file->headerPosition = static_cast<uint64_t>(blockEnd - bytes.begin()) + 1;
  const uint64_t size = bytes.size();
  if (size - file->headerPosition < kHeaderBytes) {
    *error = "the file ends inside the header";
    return false;
  }
  const uint8_t* header = bytes.data() + file->headerPosition;
  file->mode = header[0];
  file->aspectN = header[1];
  file->aspectM = header[2];
  file->bitsPerPixel = header[3];
  file->machine.assign(header + 4, header + 8);
  file->extensionLength = BigEndian16(header + 8);
  // With the header at 20 and 16 extension bytes, the width is at 46, the height at 48 and the
  // palette at 50.
  const uint64_t sizeAt = file->headerPosition + kHeaderBytes + file->extensionLength;
  if (size < sizeAt + 4) {
    *error = "the file ends inside the header";
    return false;
  }
  file->width = BigEndian16(bytes.data() + sizeAt);
  file->height = BigEndian16(bytes.data() + sizeAt + 2);
  const uint64_t paletteAt = sizeAt + 4;
  file->streamPosition = paletteAt;
  // Colours() shifts by the depth, which may be any byte here, so it is called for 4 and 8 only;
  // other depths keep the palette as it was.
  if (file->bitsPerPixel == 4 || file->bitsPerPixel == 8) {
    if (file->DefaultPalette()) {
      file->palette = DefaultPalette(file->Colours());
    } else {
      // 48 bytes for 16 colours, 768 for 256.
      file->streamPosition += 3 * static_cast<uint64_t>(file->Colours());
      if (size < file->streamPosition) {
        *error = "the file ends inside the palette";
        return false;
      }
      file->palette.resize(file->Colours());
      for (int i = 0; i < file->Colours(); ++i) {
        const uint8_t* entry = bytes.data() + paletteAt + 3 * i;
        file->palette[i] = {entry[0], entry[1], entry[2]};
      }
    }
  }
  file->bytes = std::move(bytes);
  return true;
}

std::string PiRefusal(const PiFile& file) {
  if (file.bitsPerPixel != 4 && file.bitsPerPixel != 8) {
    return "the picture has " + std::to_string(file.bitsPerPixel) + " bits a pixel; Pi pictures have 4 or 8";
  }
  if (file.width == 0 || file.height == 0) return "the picture has no pixels (" + std::to_string(file.width) + " x " +
                                                   std::to_string(file.height) + ")";
  // Widened before multiplying: two 16-bit sides can give a product beyond a 32-bit int.
  if (int64_t{file.width} * file.height > kMaxPicturePixels) {
    return "the picture is too large to decode (" + std::to_string(file.width) + " x " + std::to_string(file.height) +
           " pixels)";
  }
  return "";
}

PiMachine MachineOf(const PiFile& file) {
  const std::string_view name = file.machine;
  const bool tall = file.TallPixels();
  if (name == "TOWN") return {Dac::k5Bits, false, "FM TOWNS"};
  if (name == "PC80") return {Dac::kAsStored, true, "PC-8001"};
  if (name == "PC88") return {Dac::k4Bits, true, "PC-88"};
  if (name == "PCVA") return {tall ? Dac::k4Bits : Dac::kRgb565, tall, "PC-88VA"};
  if (name == "MSX1" || name == "MSX2" || name == "MSXP" || name == "MSXR") return {Dac::k3Bits, tall, "MSX"};
  if (name == "X68K") return {Dac::kX68000, false, "X68000"};
  // The PC-98 and every other machine: a 200-line picture as a PC-88's.
  if (tall) return {Dac::k4Bits, true, "PC-98"};
  return {Dac::kPc98, false, "PC-98"};
}

}  // namespace codec
