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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mag_header.h"

// A unit is 4 pixels in plane form: nibble k holds bit k (plane k) of the
// four colour numbers, the leftmost pixel in the nibble's top bit.
inline constexpr int kRingUnits = 4096;      // 16 line slots
inline constexpr int kRingSlotUnits = 256;   // one picture line: 128 columns of two units
inline constexpr int kFlagLineBytes = 128;   // one flag byte a column
inline constexpr uint16_t kPixelChunkBytes = 65534;
inline constexpr uint16_t kPixelChunkFill = 65520;  // bytes read into the chunk at a time
inline constexpr uint16_t kPlaneLineBytes = 80;
inline constexpr uint16_t kPlaneScreenBytes = 32000;  // 400 lines of 80 bytes
// One plane of graphics memory: the 400 lines shown and the bytes past them
// that a write beyond the last line reaches.
inline constexpr uint32_t kGraphicsPlaneBytes = 0x8000;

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

// Plane form of units by a 4 x 4 bit transpose: a unit's two bytes, first
// byte on top, hold pixels 0-3 in nibbles 3-0, and swapping the nibble index
// with the bit index gives nibble k = bit k of pixels 0-3, as PlaneSpreadTable
// spreads them. Two exchanges of bit pairs do it, on one unit or on a vector
// of them alike.
template <class Units>
constexpr Units TransposeUnits(Units v) {
  Units t = (v ^ (v >> 3)) & 0x0A0A;  // pixel bit 0 of nibble n+1 <-> pixel bit 1 of nibble n, n even
  v ^= t ^ (t << 3);
  t = (v ^ (v >> 6)) & 0x00CC;  // the 2 x 2 blocks of the same exchange one level up
  v ^= t ^ (t << 6);
  return v;
}

// Both sides only move bits, each of the 16 to a place of its own, so the
// two agree on every unit when they agree on each byte with the other zero.
constexpr bool TransposeMatchesPlaneSpreadTable() {
  for (int b = 0; b < 256; ++b) {
    if (TransposeUnits<uint16_t>(static_cast<uint16_t>(b << 8)) != PlaneSpreadTable[b] << 2) return false;
    if (TransposeUnits<uint16_t>(static_cast<uint16_t>(b)) != PlaneSpreadTable[b]) return false;
  }
  return true;
}
static_assert(TransposeMatchesPlaneSpreadTable());

// Eight literal units from 16 bytes of pixel data, in plane form.
inline void SpreadEightUnits(const uint8_t* bytes, uint16_t* units) {
  using Lanes = uint16_t __attribute__((vector_size(16)));
  Lanes v;
  std::memcpy(&v, bytes, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = (v << 8) | (v >> 8);  // first byte on top
  v = TransposeUnits(v);
  std::memcpy(units, &v, sizeof v);
}

// The literal pixel data through a chunk of kPixelChunkBytes, filled
// kPixelChunkFill bytes at a time. The refill comes right after the chunk's
// last two bytes are used. A short refill leaves the older bytes behind the
// new ones, and they are decoded again. Refill is called as refill(chunk).
//
// A unit at a time: the decode loop peeks at the next unit for every unit and
// takes it only when the flag says literal, so that it needs no branch on the
// flag. A line at a time, when the line cannot reach the refill: UnitsAhead
// gives the next literal units in plane form, converted ahead in blocks into
// a copy of the chunk in plane form, and TakeUnits moves past those used.
template <class Refill>
class PixelChunk {
 public:
  PixelChunk(uint8_t* chunk, Refill refill)
      : chunk_(chunk), refill_(refill), units_(new uint16_t[kPixelChunkFill / 2]) {}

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
      converted_ = 0;
    }
  }

  // The next count literal units, or nullptr when taking them all would
  // reach the refill. Conversion runs in blocks of 16 bytes; as the position
  // stays below kPixelChunkFill, a multiple of 16, no block passes it.
  const uint16_t* UnitsAhead(unsigned count) {
    const unsigned end = position_ + 2 * count;
    if (end >= kPixelChunkFill) return nullptr;
    for (; converted_ < end; converted_ += 16) SpreadEightUnits(chunk_ + converted_, &units_[converted_ / 2]);
    return &units_[position_ / 2];
  }
  // Takes count of the units UnitsAhead gave.
  void TakeUnits(unsigned count) { position_ = static_cast<uint16_t>(position_ + 2 * count); }

 private:
  static_assert(kPixelChunkFill % 16 == 0);
  uint8_t* chunk_;
  Refill refill_;
  std::unique_ptr<uint16_t[]> units_;  // chunk bytes 0 to converted_ - 1 in plane form
  uint16_t position_ = 0;
  unsigned converted_ = 0;
};

// Flag A as one continuous bit stream over all lines, most significant bit
// first, one bit a column; each set bit takes the next flag B byte, which is
// XORed into the column's flag. Both are branch-free in the bits: a real
// picture's flag A is too irregular to predict.
class FlagStream {
 public:
  FlagStream(FlagArea flagA, FlagArea flagB) : flagA_(flagA), flagB_(flagB) {}

  // The column's flag for this line from its flag on the line above.
  uint8_t Next(uint8_t flag) {
    const bool changed = (flagA_.At(bitA_ >> 3) >> (7 - (bitA_ & 7))) & 1;
    ++bitA_;
    flag ^= static_cast<uint8_t>(flagB_.At(positionB_) & -static_cast<int>(changed));
    positionB_ += changed;
    return flag;
  }

  // Whether UpdateLine may run for a line of columns: its flag A bits, read
  // 8 bytes at a time, and one flag B byte a column, read whether or not it
  // is taken, lie inside the areas.
  bool HoldsLine(int columns) const {
    const uint32_t n = static_cast<uint32_t>(columns);
    return (bitA_ + n + 63) / 8 <= flagA_.length && positionB_ + n <= flagB_.length;
  }

  // Next for each of a line's columns, reading the areas unchecked, each
  // new flag also handed to perColumn(col, flag) so that the units follow in
  // the same pass. The state lives in locals for the loop, and the call is
  // forced inline so that perColumn's captures do too: a byte store into the
  // flag line may alias anything in memory, which would force them through
  // memory every column.
  template <class PerColumn>
  [[gnu::always_inline]] void UpdateLine(FlagLine& flagLine, int columns, PerColumn&& perColumn) {
    const uint8_t* flagB = flagB_.bytes + positionB_;
    uint32_t bitA = bitA_;
    for (int col = 0; col < columns;) {
      // Up to 56 bits, the next one on top, from the 8 bytes around them.
      uint64_t window;
      std::memcpy(&window, flagA_.bytes + (bitA >> 3), sizeof window);
      if constexpr (std::endian::native == std::endian::little) window = __builtin_bswap64(window);
      window <<= bitA & 7;
      const int end = std::min(col + 56, columns);
      bitA += static_cast<uint32_t>(end - col);
#pragma GCC unroll 4
      for (; col < end; ++col) {
        const int64_t changed = static_cast<int64_t>(window) >> 63;  // -1 or 0
        window <<= 1;
        const uint8_t flag = flagLine[col] ^= static_cast<uint8_t>(*flagB & changed);
        flagB -= changed;
        perColumn(col, flag);
      }
    }
    bitA_ = bitA;
    positionB_ = static_cast<uint32_t>(flagB - flagB_.bytes);
  }

 private:
  FlagArea flagA_, flagB_;
  uint32_t bitA_ = 0;  // stream bit of the next column
  uint32_t positionB_ = 0;
};

// One picture line's plane bytes, plane by plane, for a sink that takes a
// line at once: Line(offset, count, planeBytes), column i at offset + i.
struct PlaneLine {
  uint8_t bytes[4][kFlagLineBytes];
};

// The four plane bytes of a column from its left and right units: two
// word-wide operations, bytes w1 low, w2 low, w1 high, w2 high.
inline void PlaneBytesOf(uint16_t left, uint16_t right, PlaneLine& out, int col) {
  const uint16_t w1 = (right & 0x0F0F) | ((left << 4) & 0xF0F0);
  const uint16_t w2 = ((right >> 4) & 0x0F0F) | (left & 0xF0F0);
  out.bytes[0][col] = static_cast<uint8_t>(w1);
  out.bytes[1][col] = static_cast<uint8_t>(w2);
  out.bytes[2][col] = static_cast<uint8_t>(w1 >> 8);
  out.bytes[3][col] = static_cast<uint8_t>(w2 >> 8);
}

// Where a column's two units copy from, for the line-at-once loop: for each
// unit the source index less the left unit's index, modulo 4096, the left
// unit's in the low half, the right unit's in the high half. A literal
// (distance 0) gets the unit's own index, a harmless load that the literal
// then replaces.
constexpr std::array<uint32_t, 256> BuildUnitPairTable() {
  std::array<uint32_t, 256> table{};
  auto half = [](unsigned nibble, unsigned indexInColumn) -> uint32_t {
    return (kRingUnits + indexInColumn - CopyDistanceTable[nibble]) & (kRingUnits - 1);
  };
  for (unsigned flag = 0; flag < 256; ++flag) table[flag] = half(flag >> 4, 0) | half(flag & 15, 1) << 16;
  return table;
}
inline constexpr std::array<uint32_t, 256> UnitPairTable = BuildUnitPairTable();

// The flags of a line and the units of its columns into its ring slot, in
// one pass; gives how many literal units it took. See DecodePicture for the
// rules of a copy.
inline unsigned DecodeUnits(FlagStream& flags, FlagLine& flagLine, int columns, const uint16_t* literals,
                            uint16_t* ring, unsigned slot) {
  // Indices in the machine's word width need no widening for addressing.
  size_t taken = 0;
  flags.UpdateLine(flagLine, columns, [&](int col, uint8_t flag) {
    const size_t u = slot + 2 * static_cast<size_t>(col);
    const uint32_t pair = UnitPairTable[flag];
    // Both candidates are loaded, so that the choice is a conditional move.
    const bool leftLiteral = (flag & 0xF0) == 0, rightLiteral = (flag & 0x0F) == 0;
    const uint16_t leftCopy = ring[(u + pair) & (kRingUnits - 1)];
    const uint16_t leftLiteralUnit = literals[taken];
    ring[u] = leftLiteral ? leftLiteralUnit : leftCopy;
    taken += leftLiteral;
    const uint16_t rightCopy = ring[(u + (pair >> 16)) & (kRingUnits - 1)];
    const uint16_t rightLiteralUnit = literals[taken];
    ring[u + 1] = rightLiteral ? rightLiteralUnit : rightCopy;
    taken += rightLiteral;
  });
  return static_cast<unsigned>(taken);
}

// PlaneBytesOf for a line's columns, from its ring slot; as many as 15
// columns beyond them (inside the slot's 128) give bytes nobody uses. With SSE2 (every x86-64) 16 columns at a
// time: a column's two units are one 32-bit lane, left unit low, and each
// plane's bytes are packed out of the lanes; the compiler's own vectorising
// of the plain loop narrows the lanes to bytes a byte at a time.
inline void PlaneBytesOfLine(const uint16_t* slot, int columns, PlaneLine& out) {
#if defined(__SSE2__)
  struct FourColumns {
    __m128i plane[4];  // a plane byte in each 32-bit lane
  };
  auto fourColumns = [](const uint16_t* units) {
    const __m128i low = _mm_set1_epi32(0x0F0F), high = _mm_set1_epi32(0xF0F0), byte = _mm_set1_epi32(0xFF);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i w1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low), _mm_and_si128(_mm_slli_epi32(x, 4), high));
    const __m128i w2 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 20), low), _mm_and_si128(x, high));
    return FourColumns{{_mm_and_si128(w1, byte), _mm_and_si128(w2, byte), _mm_srli_epi32(w1, 8), _mm_srli_epi32(w2, 8)}};
  };
  // Written out rather than looped: the compiler keeps the 16 vectors in
  // registers only when nothing indexes them.
  for (int col = 0; col < columns; col += 16) {
    const uint16_t* units = slot + 2 * col;
    const FourColumns a = fourColumns(units), b = fourColumns(units + 8), c = fourColumns(units + 16),
                      d = fourColumns(units + 24);
    // Lanes hold 0-255, so the saturating packs only narrow.
    auto pack = [&](int k) {
      const __m128i bytes =
          _mm_packus_epi16(_mm_packs_epi32(a.plane[k], b.plane[k]), _mm_packs_epi32(c.plane[k], d.plane[k]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&out.bytes[k][col]), bytes);
    };
    pack(0);
    pack(1);
    pack(2);
    pack(3);
  }
#else
  for (int col = 0; col < columns; ++col) PlaneBytesOf(slot[2 * col], slot[2 * col + 1], out, col);
#endif
}

template <class Sink>
void EmitLine(Sink& sink, uint16_t offset, int columns, const PlaneLine& line) {
  if constexpr (requires { sink.Line(offset, uint16_t{}, line); }) {
    sink.Line(offset, static_cast<uint16_t>(columns), line);
  } else {
    for (int col = 0; col < columns; ++col) {
      sink.Column(static_cast<uint16_t>(offset + col), line.bytes[0][col], line.bytes[1][col], line.bytes[2][col],
                  line.bytes[3][col]);
    }
  }
}

// Decodes the picture line by line, top to bottom, and hands each 8-pixel
// column to the sink, bit 7 of each plane byte the column's leftmost pixel:
// sink.Column(offset, plane0, plane1, plane2, plane3) a column at a time, or,
// when the sink has it, sink.Line for a line's run of columns. Lines step 80
// bytes down the planes and wrap to offset 0 past line 399. The ring and the
// flag line carry over from the picture before; the flag line's bytes for
// this picture start at 0. A geometry that does not fit (GeometryFits) draws
// nothing.
//
// A line is decoded whole and then handed on, unless its flag bits may run
// past the end of the flag areas or its literal units may reach the pixel
// chunk's refill (or the pixel source takes units only one by one). Those
// lines go a column at a time, each column handed on as soon as it is
// decoded, so that a refill that ends the program leaves exactly the columns
// before it drawn.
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
  // conditional move rather than an unpredictable branch. The left unit is
  // stored before the right one is fetched, so nibble 1 on the right copies
  // the left unit of the same column.
  auto copied = [&ring](unsigned nibble, unsigned index) -> uint16_t {
    return ring[(index - CopyDistanceTable[nibble]) & (kRingUnits - 1)];
  };
  auto unitByUnit = [&](unsigned nibble, unsigned index) -> uint16_t {
    const uint16_t copy = copied(nibble, index);
    const uint16_t literal = pixels.PeekLiteralUnit();
    const bool isLiteral = nibble == 0;
    pixels.Take(isLiteral);
    return isLiteral ? literal : copy;
  };

  auto decodeByColumn = [&](uint16_t dst, unsigned u) {
    PlaneLine column;
    for (int col = 0; col < columns; ++col) {
      const uint8_t flag = flagLine[col] = flags.Next(flagLine[col]);
      const uint16_t left = ring[u] = unitByUnit(flag >> 4, u);
      const uint16_t right = ring[u + 1] = unitByUnit(flag & 15, u + 1);
      PlaneBytesOf(left, right, column, 0);
      sink.Column(dst, column.bytes[0][0], column.bytes[1][0], column.bytes[2][0], column.bytes[3][0]);
      ++dst;
      u += 2;
    }
  };

  // The line's flags first, then its units into the ring slot, with the
  // literal units ready in plane form, then its plane bytes.
  auto decodeWhole = [&](auto& source, uint16_t dst, unsigned slot, const uint16_t* literals) {
    source.TakeUnits(DecodeUnits(flags, flagLine, columns, literals, ring.data(), slot));
    PlaneLine line;
    PlaneBytesOfLine(ring.data() + slot, columns, line);
    EmitLine(sink, dst, columns, line);
  };

  uint16_t lineStart = geometry.lineStart;
  unsigned slotBase = 0;
  for (int line = 0; line <= geometry.lastLine; ++line) {
    bool wholeLine = false;
    if constexpr (requires { pixels.UnitsAhead(0u); }) {
      const uint16_t* literals = flags.HoldsLine(columns) ? pixels.UnitsAhead(2 * static_cast<unsigned>(columns)) : nullptr;
      if (literals) decodeWhole(pixels, lineStart, slotBase, literals);
      wholeLine = literals != nullptr;
    }
    if (!wholeLine) decodeByColumn(lineStart, slotBase);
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
