// The core of the 16-colour MAG decoder, shared by the viewer and the `mag`
// tool: the tables, the picture geometry, and the decode loop that turns the
// flag A bit stream, the flag B bytes and the literal pixel data into 8-pixel
// columns of four plane bytes each.
//
// The loop is a template over its pixel source and its column sink so that
// both inline into it: the viewer refills its chunk from DOS and writes each
// column through the graphic charger, the tool reads from memory and writes
// into buffers of its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture_state.h"

// A unit is 4 pixels in plane form: nibble k holds bit k (plane k) of the
// four colour numbers, the leftmost pixel in the nibble's top bit.
inline constexpr int kRingUnits = 4096;      // 16 line slots
inline constexpr int kRingSlotUnits = 256;   // one picture line: 128 columns of two units
inline constexpr int kFlagLineBytes = 128;   // one flag byte a column
inline constexpr uint16_t kPixelChunkBytes = 65534;
inline constexpr uint16_t kPixelChunkFill = 65520;  // bytes read into the chunk at a time
inline constexpr uint16_t kPlaneLineBytes = 80;
inline constexpr uint16_t kPlaneScreenBytes = 32000;  // 400 lines of 80 bytes

using LineRing = std::array<uint16_t, kRingUnits>;
using FlagLine = std::array<uint8_t, kFlagLineBytes>;

// Spreads a byte of two pixels (left in bits 7-4, right in bits 3-0) into
// plane form: bit 4k+1 is bit k of the left pixel, bit 4k bit k of the right.
constexpr std::array<uint16_t, 256> BuildPlaneSpreadTable() {
  std::array<uint16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int left = byte >> 4, right = byte & 15;
    uint16_t entry = 0;
    for (int k = 0; k < 4; ++k) {
      entry = static_cast<uint16_t>(entry | ((left >> k) & 1) << (4 * k + 1) | ((right >> k) & 1) << (4 * k));
    }
    table[byte] = entry;
  }
  return table;
}
inline constexpr std::array<uint16_t, 256> PlaneSpreadTable = BuildPlaneSpreadTable();

// Distance back in units for each flag nibble: dx + 256 * dy, dx units to
// the left and dy lines up. Nibble 0 is a literal unit and never copies;
// 4096 is the unit's own ring index, which still holds the unit 16 lines up.
inline constexpr std::array<uint16_t, 16> CopyDistanceTable = {
    0,     // literal
    1,     // 4 pixels to the left
    2,     // 8 to the left
    4,     // 16 to the left
    256,   // 1 line up
    257,   // 1 up, 4 to the left
    512,   // 2 up
    513,   // 2 up, 4 to the left
    514,   // 2 up, 8 to the left
    1024,  // 4 up
    1025,  // 4 up, 4 to the left
    1026,  // 4 up, 8 to the left
    2048,  // 8 up
    2049,  // 8 up, 4 to the left
    2050,  // 8 up, 8 to the left
    4096,  // 16 up
};

// Where the picture lies, from the header: columns and lines are counted as
// lastColumn + 1 and lastLine + 1, so negative values mean none.
struct MagGeometry {
  int16_t lastColumn;
  int16_t lastLine;
  uint16_t lineStart;  // plane offset of the first line's first column
};

inline MagGeometry GeometryOf(const MagHeader& header) {
  return {static_cast<int16_t>((header.x1 >> 3) - (header.x0 >> 3)), static_cast<int16_t>(header.y1 - header.y0),
          static_cast<uint16_t>(header.y0 * kPlaneLineBytes + (header.x0 >> 3))};
}

// The decode loop keeps a line to its ring slot and the flag line, and needs
// its first line inside the 400-line planes; a picture beyond either is
// refused. Within them no column lands past plane offset 31999 + 127, inside
// the 32 KB plane.
inline bool GeometryFits(const MagGeometry& geometry) {
  return geometry.lastColumn < kFlagLineBytes && geometry.lineStart < kPlaneScreenBytes;
}

// The area lengths come from the offsets' low 16 bits only, modulo 65536.
inline uint16_t FlagALength(const MagHeader& header) {
  return static_cast<uint16_t>(static_cast<uint16_t>(header.flagBOffset) - static_cast<uint16_t>(header.flagAOffset));
}
inline uint16_t FlagBLength(const MagHeader& header) {
  return static_cast<uint16_t>(static_cast<uint16_t>(header.pixelOffset) - static_cast<uint16_t>(header.flagBOffset));
}

// A flag area as read. A file whose area is too short for its picture reads
// as zero beyond its end, as the zero-filled unread end of a short read does.
struct FlagArea {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
  uint8_t At(uint32_t position) const { return position < length ? bytes[position] : 0; }
};

// The literal pixel data through a chunk of kPixelChunkBytes, filled
// kPixelChunkFill bytes at a time. The refill comes right after the chunk's
// last two bytes are used. A short refill leaves the older bytes behind the
// new ones, and they are decoded again. Refill is called as refill(chunk).
//
// The decode loop peeks at the next unit for every unit and takes it only
// when the flag says literal, so that it needs no branch on the flag.
template <class Refill>
class PixelChunk {
 public:
  PixelChunk(uint8_t* chunk, Refill refill) : chunk_(chunk), refill_(refill) {}

  // The literal unit at the read position, in plane form. The position is
  // always below kPixelChunkFill, so both bytes lie inside the chunk.
  uint16_t PeekLiteralUnit() const {
    return static_cast<uint16_t>((PlaneSpreadTable[chunk_[position_]] << 2) + PlaneSpreadTable[chunk_[position_ + 1]]);
  }
  // Takes the peeked unit when take is true.
  void Take(bool take) {
    position_ = static_cast<uint16_t>(position_ + 2 * take);
    if (position_ >= kPixelChunkFill) {
      refill_(chunk_);
      position_ = 0;
    }
  }

 private:
  uint8_t* chunk_;
  Refill refill_;
  uint16_t position_ = 0;
};

// Flag A as one continuous bit stream over all lines, most significant bit
// first, one bit a column; each set bit takes the next flag B byte, which is
// XORed into the column's flag.
class FlagStream {
 public:
  FlagStream(FlagArea flagA, FlagArea flagB) : flagA_(flagA), flagB_(flagB), bitsA_(flagA.At(0)) {}

  // Brings the flag line from the line above to this line. Branch-free in
  // the bits: a real picture's flag A is too irregular to predict.
  void UpdateFlagLine(FlagLine& flagLine, int columns) {
    for (int col = 0; col < columns; ++col) {
      const bool changed = (bitsA_ & mask_) != 0;
      flagLine[col] ^= static_cast<uint8_t>(flagB_.At(positionB_) & -static_cast<int>(changed));
      positionB_ += changed;
      mask_ >>= 1;
      if (mask_ == 0) {
        mask_ = 0x80;
        bitsA_ = flagA_.At(++positionA_);
      }
    }
  }

 private:
  FlagArea flagA_, flagB_;
  uint32_t positionA_ = 0, positionB_ = 0;
  uint8_t bitsA_;
  uint8_t mask_ = 0x80;
};

// Decodes the picture line by line, top to bottom, and hands each 8-pixel
// column to sink.Column(offset, plane0, plane1, plane2, plane3), bit 7 of each
// plane byte the column's leftmost pixel. Lines step 80 bytes down the planes
// and wrap to offset 0 past line 399. The ring and the flag line carry over
// from the picture before; the flag line's bytes for this picture start at 0.
// A geometry that does not fit (GeometryFits) draws nothing.
template <class Pixels, class Sink>
void DecodePicture(const MagGeometry& geometry, FlagArea flagA, FlagArea flagB, Pixels pixels, LineRing& ring,
                   FlagLine& flagLine, Sink& sink) {
  if (!GeometryFits(geometry)) return;
  const int columns = std::max(geometry.lastColumn + 1, 0);
  std::fill_n(flagLine.begin(), columns, 0);
  FlagStream flags(flagA, flagB);

  // A copy reads its source before the new unit is stored, so a distance of
  // 4096 gives the unit stored at the same index 16 lines earlier. Both the
  // copy and the literal are fetched and the nibble picks one, as a
  // conditional move rather than an unpredictable branch.
  auto unitFor = [&](unsigned nibble, unsigned index) -> uint16_t {
    const uint16_t copied = ring[(index - CopyDistanceTable[nibble]) & (kRingUnits - 1)];
    const uint16_t literal = pixels.PeekLiteralUnit();
    const bool isLiteral = nibble == 0;
    pixels.Take(isLiteral);
    return isLiteral ? literal : copied;
  };

  uint16_t lineStart = geometry.lineStart;
  unsigned slotBase = 0;
  for (int line = 0; line <= geometry.lastLine; ++line) {
    flags.UpdateFlagLine(flagLine, columns);
    uint16_t dst = lineStart;
    unsigned u = slotBase;
    for (int col = 0; col < columns; ++col) {
      const uint8_t flag = flagLine[col];
      // The left unit is stored before the right one is fetched, so nibble 1
      // on the right copies the left unit of the same column.
      const uint16_t left = ring[u] = unitFor(flag >> 4, u);
      const uint16_t right = ring[u + 1] = unitFor(flag & 15, u + 1);
      const uint16_t w1 = (right & 0x0F0F) | ((left << 4) & 0xF0F0);
      const uint16_t w2 = ((right >> 4) & 0x0F0F) | (left & 0xF0F0);
      sink.Column(dst, static_cast<uint8_t>(w1), static_cast<uint8_t>(w2), static_cast<uint8_t>(w1 >> 8),
                  static_cast<uint8_t>(w2 >> 8));
      ++dst;
      u += 2;
    }
    lineStart = static_cast<uint16_t>(lineStart + kPlaneLineBytes);
    if (lineStart >= kPlaneScreenBytes) lineStart = 0;
    slotBase = (slotBase + kRingSlotUnits) & (kRingUnits - 1);
  }
}

// Sequential reads from bytes in memory, each delivering what is left up to
// the count, as DOS reads from a file do.
class MemoryReader {
 public:
  MemoryReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  size_t Read(uint8_t* buffer, size_t count) {
    const size_t n = std::min(count, size_ - position_);
    if (n > 0) std::memcpy(buffer, bytes_ + position_, n);
    position_ += n;
    return n;
  }
  // The next count bytes in place, as many as there are.
  FlagArea TakeArea(uint16_t count) {
    const size_t n = std::min<size_t>(count, size_ - position_);
    const FlagArea area{bytes_ + position_, static_cast<uint32_t>(n)};
    position_ += n;
    return area;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

// Decodes a picture whose file is in memory exactly as the viewer reads it
// from disk: body is the file from the byte behind the palette to its end,
// flag A right there, flag B behind it, the pixel data behind flag B.
// Gives false, with nothing decoded, when the geometry does not fit.
template <class Sink>
bool DecodeMagBody(const MagHeader& header, const uint8_t* body, size_t size, LineRing& ring, FlagLine& flagLine,
                   Sink& sink) {
  const MagGeometry geometry = GeometryOf(header);
  if (!GeometryFits(geometry)) return false;
  MemoryReader reader(body, size);
  const FlagArea flagA = reader.TakeArea(FlagALength(header));
  const FlagArea flagB = reader.TakeArea(FlagBLength(header));
  std::vector<uint8_t> chunk(kPixelChunkBytes, 0);
  reader.Read(chunk.data(), kPixelChunkFill);
  auto refill = [&reader](uint8_t* bytes) { reader.Read(bytes, kPixelChunkFill); };
  DecodePicture(geometry, flagA, flagB, PixelChunk(chunk.data(), refill), ring, flagLine, sink);
  return true;
}
