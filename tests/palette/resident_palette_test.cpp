// The search for the resident palette keeper's block along the DOS memory
// arena, on chains laid out by hand in the emulated memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resident_palette.h"
#include "sjis.h"
#include "test_host.h"

namespace {

using platform::FarPointer;

// One arena block: header type, owner, size in paragraphs, and the first
// bytes of its data.
struct Block {
  // By DOS convention 'M' marks a block with another behind it and 'Z' the last one.
  uint8_t type;
  // Zero marks a free block, which the search passes over even when its data match.
  uint16_t owner;
  // Does not count the header's own paragraph.
  uint16_t size;
  // May be shorter than the block; LayChain leaves the remainder zero.
  std::string data;
};

// The explicit length keeps the closing zero, which is the tenth byte of the signature. Built from
// the literal alone, the string would end after nine characters.
const std::string kSignature("pal98 grb\0", 10);

class ResidentPaletteTest : public ::testing::Test {
 protected:
  // Lays the blocks one behind the other from segment 5000h and points DOS's
  // first-header word at them. Gives each block's data segment.
  std::vector<uint16_t> LayChain(const std::vector<Block>& blocks) {
    // DOS keeps the segment of the first arena header in the word just before its list of lists,
    // hence the offset less 2.
    const FarPointer list = DosGetListOfLists();
    // 5000h with the low byte first, as the 8086 stores words.
    const uint8_t first[2] = {0x00, 0x50};
    PokeBytes({list.segment, static_cast<uint16_t>(list.offset - 2)}, first, 2);
    std::vector<uint16_t> dataSegments;
    uint16_t segment = 0x5000;
    for (const Block& block : blocks) {
      // Type at offset 0, owner at 1 and size at 3, both words low byte first. The other 11 bytes
      // of the header's paragraph are left as they were.
      const uint8_t header[5] = {block.type, static_cast<uint8_t>(block.owner), static_cast<uint8_t>(block.owner >> 8),
                                 static_cast<uint8_t>(block.size), static_cast<uint8_t>(block.size >> 8)};
      PokeBytes({segment, 0}, header, sizeof header);
      // Successive rows are laid over the same segments, so without this clearing a signature from
      // an earlier row could still be found.
      const std::vector<uint8_t> cleared(block.size * 16u, 0);
      PokeBytes({static_cast<uint16_t>(segment + 1), 0}, cleared.data(), cleared.size());
      PokeBytes({static_cast<uint16_t>(segment + 1), 0}, reinterpret_cast<const uint8_t*>(block.data.data()),
                block.data.size());
      dataSegments.push_back(static_cast<uint16_t>(segment + 1));
      // One paragraph for the header plus the data: a block of 4 at 5000h has its data at 5001h
      // and the next header at 5005h.
      segment = static_cast<uint16_t>(segment + block.size + 1);
    }
    return dataSegments;
  }

  testing_host::TestMachine test;
};

TEST_F(ResidentPaletteTest, FindsTheFirstOwnedBlockWithTheWholeSignature) {
  // Agrees in the nine visible characters, so a comparison that stopped before the zero would
  // accept it.
  const std::string nearMiss = std::string("pal98 grb") + '!';
  const struct {
    const char* name;
    std::vector<Block> chain;
    int want;  // index of the block found, -1 for none
  } rows[] = {
      {"free block passed over", {{'M', 8, 4, ""}, {'M', 0, 4, kSignature}, {'Z', 9, 4, kSignature}}, 2},
      {"tenth byte not zero", {{'M', 8, 4, ""}, {'Z', 9, 4, nearMiss}}, -1},
      {"first of two wins", {{'M', 8, 4, ""}, {'M', 9, 4, kSignature}, {'Z', 10, 4, kSignature}}, 1},
      {"match in the last block", {{'M', 8, 4, ""}, {'M', 9, 4, "other"}, {'Z', 10, 4, kSignature}}, 2},
      {"first header never examined", {{'M', 8, 4, kSignature}, {'Z', 9, 4, ""}}, -1},
      {"first header's type not checked", {{'X', 8, 4, ""}, {'Z', 9, 4, kSignature}}, 1},
      {"nothing searched after the last block", {{'M', 8, 4, ""}, {'Z', 9, 4, ""}, {'M', 10, 4, kSignature}}, -1},
  };
  for (const auto& row : rows) {
    const std::vector<uint16_t> segments = LayChain(row.chain);
    const FarPointer found = FindResidentPalette();
    // A hit is reported as the segment of the block's data, one above its header, and no hit as
    // the null pointer.
    const FarPointer want = row.want < 0 ? FarPointer{} : FarPointer{segments[row.want], 0};
    EXPECT_EQ(found.segment, want.segment) << row.name << ": have " << found.segment << ", want " << want.segment;
    EXPECT_EQ(found.offset, 0) << row.name;
  }
}

TEST_F(ResidentPaletteTest, DamagedChainEndsTheProgram) {
  const struct {
    const char* name;
    std::vector<Block> chain;
  } rows[] = {
      {"type byte neither M nor Z", {{'M', 8, 4, ""}, {'M', 9, 4, ""}, {0x00, 9, 4, kSignature}}},
      {"size running past the top of memory", {{'M', 8, 4, ""}, {'M', 9, 0xFFFF, ""}}},
  };
  // The rows share one host, so its output must be emptied or the second row would also see the
  // first row's message.
  for (const auto& row : rows) {
    test.host.ClearOutput();
    LayChain(row.chain);
    EXPECT_EQ(testing_host::StatusOf([] { FindResidentPalette(); }), 1) << row.name;
    std::string want = Sjis("メモリが破壊されています.\n");
    // The newline reaches standard output as CR LF, so a CR goes in before the last character.
    want.insert(want.size() - 1, "\r");
    EXPECT_EQ(test.host.Output(), want) << row.name;
  }
}

TEST_F(ResidentPaletteTest, StoreWritesToneAndPaletteOnly) {
  // The filler 55h is 85, which is neither the tone 100 nor a level from 0 to 15, so a stray store
  // among these 100 bytes shows up.
  const std::vector<uint16_t> segments = LayChain({{'M', 8, 4, ""}, {'Z', 9, 8, std::string(100, '\x55')}});
  const FarPointer block{segments[1], 0};
  uint8_t values[48];
  for (int i = 0; i < 48; ++i) values[i] = static_cast<uint8_t>(i % 16);
  StoreResidentPalette(block, values);
  for (uint16_t i = 0; i < 100; ++i) {
    // The tone sits at offset 10 and the 48 levels at 16 to 63. Offset 33, for example, must hold
    // values[17], which is 1.
    const uint8_t want = i == 10 ? 100 : (i >= 16 && i < 64) ? values[i - 16] : 0x55;
    EXPECT_EQ(PeekByte({block.segment, i}), want) << "offset " << i;
  }
}

TEST_F(ResidentPaletteTest, StoreToNoBlockDoesNothing) {
  // A copy of the whole 640K below A0000h, so that a store through the null pointer to the bottom
  // of memory would be noticed too.
  const std::vector<uint8_t> before(test.machine().dos.Memory(), test.machine().dos.Memory() + 0xA0000);
  const uint8_t values[48] = {};
  StoreResidentPalette({}, values);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), test.machine().dos.Memory()));
}

TEST_F(ResidentPaletteTest, TheEmulatedKeeperIsFound) {
  // Checks the search against the chain the emulated DOS builds itself, not one laid out by
  // LayChain.
  test.machine().dos.InstallResidentPaletteKeeper();
  const FarPointer found = FindResidentPalette();
  EXPECT_EQ(found.segment, test.machine().dos.ResidentPaletteKeeper().segment);
}

// The untouched arena must read as a sound chain without a match: a null result, not the exit for
// damaged memory.
TEST_F(ResidentPaletteTest, NoKeeperNoBlock) { EXPECT_TRUE(FindResidentPalette().IsNull()); }

}  // namespace
