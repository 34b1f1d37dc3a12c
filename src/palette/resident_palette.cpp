#include "resident_palette.h"

#include <cstdint>

#include "sjis.h"

platform::FarPointer residentPalette{};

namespace {

using platform::FarPointer;

// DOS memory arena header fields (one paragraph before each block's data).
constexpr uint16_t kArenaType = 0;   // 'M' a block follows, 'Z' the last block
constexpr uint16_t kArenaOwner = 1;  // owner's PSP segment, 0 when free
constexpr uint16_t kArenaSize = 3;   // data paragraphs, the header not counted
constexpr uint8_t kArenaMore = 'M';
constexpr uint8_t kArenaLast = 'Z';

constexpr uint8_t kSignature[ResidentPalette::kSignatureBytes] = {'p', 'a', 'l', '9', '8', ' ', 'g', 'r', 'b', 0};
constexpr uint8_t kStoredTone = 100;

[[noreturn]] void ReportDamagedArena() {
  DosPrintf("%s", Sjis("メモリが破壊されています.\n"));
  DosExit(1);
}

// The word just before DOS's list of lists is the first arena header's segment.
uint16_t FirstArenaSegment() {
  const FarPointer list = DosGetListOfLists();
  return PeekWord({list.segment, static_cast<uint16_t>(list.offset - 2)});
}

// The header behind the block at segment. The chain only runs up through
// memory; a size that would carry it past the top of the address space is
// damage, and refusing it keeps a corrupt chain from looping for ever.
uint16_t NextArenaSegment(uint16_t segment) {
  const uint32_t next = uint32_t{segment} + PeekWord({segment, kArenaSize}) + 1;
  if (next > 0xFFFF) ReportDamagedArena();
  return static_cast<uint16_t>(next);
}

bool DataBeginsWithSignature(uint16_t dataSegment) {
  for (int i = 0; i < ResidentPalette::kSignatureBytes; ++i) {
    if (PeekByte({dataSegment, static_cast<uint16_t>(ResidentPalette::kSignatureOffset + i)}) != kSignature[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The first header belongs to DOS itself and is stepped over; the search
// looks at every later block up to and including the last.
FarPointer FindResidentPalette() {
  uint16_t segment = FirstArenaSegment();
  for (;;) {
    segment = NextArenaSegment(segment);
    const uint8_t type = PeekByte({segment, kArenaType});
    if (type != kArenaMore && type != kArenaLast) ReportDamagedArena();
    const uint16_t dataSegment = static_cast<uint16_t>(segment + 1);
    if (PeekWord({segment, kArenaOwner}) != 0 && DataBeginsWithSignature(dataSegment)) return {dataSegment, 0};
    if (type == kArenaLast) return {};
  }
}

void StoreResidentPalette(FarPointer block, const uint8_t* values) {
  if (block.IsNull()) return;
  PokeByte({block.segment, static_cast<uint16_t>(block.offset + ResidentPalette::kToneOffset)}, kStoredTone);
  PokeBytes({block.segment, static_cast<uint16_t>(block.offset + ResidentPalette::kPaletteOffset)}, values,
            ResidentPalette::kPaletteBytes);
}
