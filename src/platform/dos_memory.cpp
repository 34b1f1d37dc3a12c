// DOS memory: the heap the program allocates from, and the emulated
// conventional memory with its arena of 16-byte headers, laid out as DOS
// leaves it after booting and starting the program.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "dos_state.h"
#include "machine.h"
#include "pc98_facts.h"

namespace platform {

namespace {

// DOS's data, where function 52h points. The word just below ES:BX holds the
// segment of the first arena header.
constexpr uint16_t kDosDataSegment = 0x0060;
constexpr uint16_t kListOfListsOffset = 0x0026;

// The chain as a booted DOS leaves it. Sizes are in paragraphs (16 bytes),
// the header not counted; only the chain's shape matters to programs.
constexpr uint16_t kFirstArenaSegment = 0x0340;
constexpr uint16_t kDosBlockParagraphs = 0x0100;        // DOS's buffers and tables
constexpr uint16_t kShellParagraphs = 0x00A0;           // COMMAND.COM, resident part
constexpr uint16_t kShellEnvironmentParagraphs = 0x0010;
constexpr uint16_t kKeeperParagraphs = 0x0004;          // the keeper's 64-byte block
constexpr uint16_t kProgramParagraphs = 0x1000;         // the program itself
constexpr uint16_t kMemoryEndSegment = pc98::kConventionalBytes / 16;

constexpr uint16_t kOwnerDos = 0x0008;  // DOS marks its own blocks with owner 8
constexpr uint8_t kArenaMore = 'M';
constexpr uint8_t kArenaLast = 'Z';

// Arena header fields (offsets in the header's paragraph).
constexpr size_t kHeaderType = 0;
constexpr size_t kHeaderOwner = 1;
constexpr size_t kHeaderSize = 3;

// The keeper's block: signature, tone at 10, 48 levels at 16 to 63.
constexpr char kKeeperSignature[10] = {'p', 'a', 'l', '9', '8', ' ', 'g', 'r', 'b', '\0'};
constexpr size_t kKeeperTone = 10;
constexpr size_t kKeeperPalette = 16;
constexpr size_t kKeeperPaletteBytes = 48;
constexpr uint8_t kKeeperStartTone = 100;

// The PC-9801's 16 standard colours as 4-bit green, red, blue levels: 0-7 at
// half level, 8 grey, 9-15 at full level; colour bit 0 blue, 1 red, 2 green.
void WriteStandardPalette(uint8_t* levels) {
  for (int colour = 0; colour < 16; ++colour) {
    const uint8_t level = colour < 8 ? 7 : 15;
    uint8_t* entry = levels + colour * 3;
    if (colour == 8) {
      entry[0] = entry[1] = entry[2] = 4;
      continue;
    }
    entry[0] = (colour & 4) ? level : 0;
    entry[1] = (colour & 2) ? level : 0;
    entry[2] = (colour & 1) ? level : 0;
  }
}

}  // namespace

// Each heap block carries its size (for the limit) and links to the other
// blocks still taken, so that the machine can give all of them back when it
// goes, as DOS frees a program's memory when the program ends.
struct alignas(std::max_align_t) Dos::HeapHeader {
  size_t size;
  HeapHeader* previous;
  HeapHeader* next;
};

void* Dos::Alloc(uint16_t size) {
  // heapUsed_ may already stand above a limit lowered after earlier blocks.
  if (size == 0 || heapUsed_ > heapLimit_ || size > heapLimit_ - heapUsed_) return nullptr;
  auto* header = static_cast<HeapHeader*>(std::calloc(1, sizeof(HeapHeader) + size));
  if (header == nullptr) return nullptr;
  header->size = size;
  header->previous = nullptr;
  header->next = heapBlocks_;
  if (heapBlocks_ != nullptr) heapBlocks_->previous = header;
  heapBlocks_ = header;
  heapUsed_ += size;
  return header + 1;
}

void Dos::Free(void* block) {
  if (block == nullptr) return;
  HeapHeader* header = static_cast<HeapHeader*>(block) - 1;
  if (header->previous != nullptr) header->previous->next = header->next;
  else heapBlocks_ = header->next;
  if (header->next != nullptr) header->next->previous = header->previous;
  heapUsed_ -= header->size;
  std::free(header);
}

void Dos::FreeAllHeapBlocks() {
  while (heapBlocks_ != nullptr) {
    HeapHeader* next = heapBlocks_->next;
    std::free(heapBlocks_);
    heapBlocks_ = next;
  }
  heapUsed_ = 0;
}

void Dos::BuildArena() {
  // The memory comes zeroed; laid out again (with a keeper's block added)
  // it is cleared first, in one call rather than a loop, as an instrumented
  // build would otherwise check it byte by byte.
  const size_t arenaStart = size_t{kFirstArenaSegment} * 16;
  if (arenaBuilt_) std::memset(memory_.get() + arenaStart, 0, pc98::kConventionalBytes - arenaStart);
  arenaBuilt_ = true;
  uint16_t segment = kFirstArenaSegment;
  auto writeHeader = [this](uint16_t at, uint8_t type, uint16_t owner, uint16_t paragraphs) {
    uint8_t* header = memory_.get() + at * 16;
    header[kHeaderType] = type;
    header[kHeaderOwner] = owner & 0xFF;
    header[kHeaderOwner + 1] = owner >> 8;
    header[kHeaderSize] = paragraphs & 0xFF;
    header[kHeaderSize + 1] = paragraphs >> 8;
  };
  // Adds a block owned by owner (0: by the block's own data segment, as a
  // program's prefix owns its block) and gives its data segment.
  auto addBlock = [&](uint16_t owner, uint16_t paragraphs) {
    const uint16_t data = segment + 1;
    writeHeader(segment, kArenaMore, owner == 0 ? data : owner, paragraphs);
    segment = data + paragraphs;
    return data;
  };

  addBlock(kOwnerDos, kDosBlockParagraphs);
  const uint16_t shell = addBlock(0, kShellParagraphs);
  addBlock(shell, kShellEnvironmentParagraphs);
  if (keeperInstalled_) {
    const uint16_t keeper = addBlock(0, kKeeperParagraphs);
    uint8_t* data = memory_.get() + keeper * 16;
    std::memcpy(data, kKeeperSignature, sizeof(kKeeperSignature));
    data[kKeeperTone] = kKeeperStartTone;
    WriteStandardPalette(data + kKeeperPalette);
    keeper_ = {keeper, 0};
  }
  addBlock(0, kProgramParagraphs);
  writeHeader(segment, kArenaLast, 0, kMemoryEndSegment - segment - 1);

  firstArenaSegment_ = kFirstArenaSegment;
  const uint32_t firstWord = kDosDataSegment * 16 + kListOfListsOffset - 2;
  memory_[firstWord] = firstArenaSegment_ & 0xFF;
  memory_[firstWord + 1] = firstArenaSegment_ >> 8;
}

void Dos::InstallResidentPaletteKeeper() {
  if (keeperInstalled_) return;
  // The keeper was started before the program, so its block sits below the
  // program's: the chain is laid out again with it in place.
  keeperInstalled_ = true;
  BuildArena();
}

FarPointer Dos::ListOfLists() const { return {kDosDataSegment, kListOfListsOffset}; }

// Real-mode addressing: segment × 16 + offset, wrapping at 1 MB.
uint32_t Dos::Linear(FarPointer at) const { return ((uint32_t{at.segment} << 4) + at.offset) & 0xFFFFF; }

// Above conventional memory nothing of DOS's is modelled: reads give FFh, as
// from an empty bus, and writes are lost.
uint8_t Dos::PeekByte(FarPointer at) const {
  const uint32_t linear = Linear(at);
  return linear < pc98::kConventionalBytes ? memory_[linear] : 0xFF;
}

uint16_t Dos::PeekWord(FarPointer at) const {
  const FarPointer high{at.segment, static_cast<uint16_t>(at.offset + 1)};
  return static_cast<uint16_t>(PeekByte(at) | (PeekByte(high) << 8));
}

void Dos::PokeByte(FarPointer at, uint8_t value) { PokeBytes(at, &value, 1); }

void Dos::PokeBytes(FarPointer at, const uint8_t* bytes, size_t count) {
  bool keeperTouched = false;
  const uint32_t keeperStart = keeper_.IsNull() ? 0 : Linear(keeper_) + kKeeperTone;
  const uint32_t keeperEnd = keeper_.IsNull() ? 0 : Linear(keeper_) + kKeeperPalette + kKeeperPaletteBytes;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t linear = Linear({at.segment, static_cast<uint16_t>(at.offset + i)});
    if (linear >= pc98::kConventionalBytes) continue;
    memory_[linear] = bytes[i];
    keeperTouched = keeperTouched || (linear >= keeperStart && linear < keeperEnd);
  }
  if (keeperTouched) TraceKeeperWrite();
}

void Dos::TraceKeeperWrite() {
  if (!machine_.trace.On()) return;
  const uint8_t* data = memory_.get() + Linear(keeper_);
  std::string levels;
  for (size_t i = 0; i < kKeeperPaletteBytes; ++i) levels += "0123456789ABCDEF"[data[kKeeperPalette + i] & 0x0F];
  machine_.trace.Emit(machine_.Now(), "resident",
                      Trace::NumberField("tone", data[kKeeperTone]) + Trace::TextField("palette", levels));
}

}  // namespace platform
