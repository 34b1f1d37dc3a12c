/*
 * Splits the bytes of a MAKI01 picture into header, palette and data areas and counts how much of
 * each area its flags use. ParseMakiFile fills a MakiFile and moves the bytes into it; the other
 * steps only read that object. AreasOf turns the header's sizes into spans inside the bytes, and
 * NeedsOf walks flags A and B through the spans of the same file. It asks MakiRefusal before it
 * divides by the grid's width.
 */
#include "maki01_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace codec {

namespace {

uint16_t BigEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// A start past the end moves to the end, so the subtraction cannot wrap: with size 1050, start 96
// and length 1000 give 954 bytes.
Span Clip(uint64_t start, uint64_t length, uint64_t size) {
  const uint64_t clippedStart = std::min(start, size);
  return {clippedStart, std::min(length, size - clippedStart)};
}

// Bit i of flag A, counted from the first byte's most significant bit; 0
// past the area's end.
bool FlagABit(const MakiFile& file, const Span& flagA, uint64_t i) {
  // The length test comes first and keeps the read inside the area. Bit 10 is mask 20h of byte 1.
  return i / 8 < flagA.length && (file.bytes[flagA.start + i / 8] & (0x80 >> (i % 8)));
}

}  // namespace

bool HasMakiSignature(const uint8_t* data, size_t size) { return format::IsMaki01Picture(data, size); }

bool ParseMakiFile(std::vector<uint8_t> bytes, MakiFile* file, std::string* error) {
  if (!HasMakiSignature(bytes.data(), bytes.size())) {
    *error = "not a MAKI01 picture: it does not begin with \"MAKI01A \" or \"MAKI01B \"";
    return false;
  }
  if (bytes.size() < kMakiPaletteAt) {
    *error = "the file ends inside the header";
    return false;
  }
  if (bytes.size() < kMakiFlagAAt) {
    *error = "the file ends inside the palette";
    return false;
  }
  // At least 96 bytes are present from here on, so the fixed offsets below need no checks.
  file->typeB = bytes[6] == 'B';
  const auto saverBegin = bytes.begin() + kMakiSaverAt;
  file->saver.assign(saverBegin, std::find(saverBegin, saverBegin + kMakiSaverBytes, kCommentEnd));
  const uint8_t* header = bytes.data() + kMakiHeaderAt;
  MakiHeader& fields = file->header;
  fields.flagBSize = BigEndian16(header);
  fields.pixelASize = BigEndian16(header + 2);
  fields.pixelBSize = BigEndian16(header + 4);
  fields.flags = BigEndian16(header + 6);
  fields.x0 = BigEndian16(header + 8);
  fields.y0 = BigEndian16(header + 10);
  fields.x1 = BigEndian16(header + 12);
  fields.y1 = BigEndian16(header + 14);
  // Entries are stored green, red, blue, as in a MAG file.
  file->palette.resize(16);
  for (size_t i = 0; i < file->palette.size(); ++i) {
    const uint8_t* entry = bytes.data() + kMakiPaletteAt + 3 * i;
    file->palette[i] = {entry[1], entry[0], entry[2]};
  }
  // Moved last, because the palette loop still reads through bytes.
  file->bytes = std::move(bytes);
  return true;
}

std::string MakiRefusal(const MakiFile& file) {
  if (file.Width() <= 0 || file.Height() <= 0) return "the picture is empty (x1 is not right of x0 or y1 not below y0)";
  if (file.Width() > kMakiMostWidth || file.Height() > kMakiMostHeight) {
    return "the picture is " + std::to_string(file.Width()) + " x " + std::to_string(file.Height()) +
           " pixels, more than the 640 x 400 a MAKI01 file's flag A covers";
  }
  if (file.DigitalPalette()) return "the picture is for the 8-colour digital palette, which is not read";
  return "";
}

MakiGrid GridOf(const MakiFile& file) {
  // Rounds up, so a cut block counts whole: 100 x 50 pixels give 13 x 13 blocks.
  return {(file.Width() + kMakiBlockWidth - 1) / kMakiBlockWidth,
          (file.Height() + kMakiBlockHeight - 1) / kMakiBlockHeight};
}

MakiAreas AreasOf(const MakiFile& file) {
  const uint64_t size = file.bytes.size();
  MakiAreas areas;
  areas.flagA = Clip(kMakiFlagAAt, kMakiFlagABytes, size);
  // Flag A takes its 1000 bytes whatever the picture's size, so flag B's start is fixed.
  areas.flagB = Clip(kMakiFlagAAt + kMakiFlagABytes, file.header.flagBSize, size);
  areas.pixelsDeclared = uint64_t{file.header.pixelASize} + file.header.pixelBSize;
  areas.pixels = Clip(kMakiFlagAAt + kMakiFlagABytes + file.header.flagBSize, size, size);
  return areas;
}

FlagNeeds NeedsOf(const MakiFile& file, const MakiAreas& areas) {
  FlagNeeds needs;
  if (!MakiRefusal(file).empty()) return needs;
  const MakiGrid grid = GridOf(file);
  const uint64_t blocks = static_cast<uint64_t>(grid.blocksAcross) * grid.blockRows;
  needs.flagABytes = (blocks + 7) / 8;
  const int height = file.Height();
  for (uint64_t block = 0; block < blocks; ++block) {
    if (!FlagABit(file, areas.flagA, block)) continue;
    const int firstRow = static_cast<int>(block / grid.blocksAcross) * kMakiBlockHeight;
    for (int half = 0; half < 2; ++half, ++needs.flagBBytes) {
      // A byte past flag B's end adds no pixel bytes but is still counted, so flagBBytes is what
      // the picture needs, not what the file holds.
      if (needs.flagBBytes >= areas.flagB.length) continue;
      // Each set bit takes one pixel byte, the high four for the upper row: B3h takes 3 + 2. At
      // height 5, the second block row counts only its first high half.
      const uint8_t masks = file.bytes[areas.flagB.start + needs.flagBBytes];
      // Rows below the picture's last take no pixel data.
      if (firstRow + 2 * half < height) needs.pixelBytes += std::popcount(static_cast<unsigned>(masks >> 4));
      if (firstRow + 2 * half + 1 < height) needs.pixelBytes += std::popcount(static_cast<unsigned>(masks & 15));
    }
  }
  return needs;
}

}  // namespace codec
