// The memory arena as a program walks it, the resident palette keeper's
// block, and the heap.
#include <algorithm>
#include <cstring>

#include "dos_fixture.h"

namespace {

using dos_test::DosTest;
using platform::FarPointer;

// One block of the chain. The header takes one paragraph of 16 bytes at segment header, the
// block's data starts at header + 1, and paragraphs counts the data without the header.
struct ArenaBlock {
  uint16_t header;
  char type;
  uint16_t owner;
  uint16_t paragraphs;
};

// Walks the chain as a program does: the first header's segment from the
// word below the list of lists, then segment + size + 1 until 'Z'.
std::vector<ArenaBlock> WalkArena(const platform::Dos& dos) {
  const FarPointer list = dos.ListOfLists();
  uint16_t segment = dos.PeekWord({list.segment, static_cast<uint16_t>(list.offset - 2)});
  std::vector<ArenaBlock> blocks;
  // The guard ends the walk if a damaged chain loops. The last block collected then has type 'M',
  // which ExpectWellFormed reports.
  for (int guard = 0; guard < 100; ++guard) {
    // The header holds its type in byte 0, the owner in the word at 1 and the size in the word at
    // 3.
    const ArenaBlock block{segment, static_cast<char>(dos.PeekByte({segment, 0})), dos.PeekWord({segment, 1}),
                           dos.PeekWord({segment, 3})};
    blocks.push_back(block);
    // The test comes after push_back, so the closing 'Z' block, or one with a wrong type, is still
    // in the result for the caller to check.
    if (block.type != 'M') break;
    // The extra 1 steps over the header: a header at 1000h with 20h paragraphs is followed by the
    // next one at 1021h.
    segment = static_cast<uint16_t>(segment + block.paragraphs + 1);
  }
  return blocks;
}

bool HasKeeperSignature(const platform::Dos& dos, uint16_t dataSegment) {
  const char signature[] = "pal98 grb";  // with its zero byte: 10 bytes
  // sizeof counts the closing zero, so a longer text that merely begins with the signature does
  // not match.
  for (uint16_t i = 0; i < sizeof(signature); ++i) {
    if (dos.PeekByte({dataSegment, i}) != static_cast<uint8_t>(signature[i])) return false;
  }
  return true;
}

// What every booted chain shows: 'M' blocks, one 'Z' that ends at A000h.
void ExpectWellFormed(const std::vector<ArenaBlock>& blocks) {
  // A failed ASSERT in a helper returns from the helper alone. The tests therefore check the
  // number of blocks again themselves before they index into them.
  ASSERT_FALSE(blocks.empty());
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_EQ(blocks[i].type, 'M') << "block " << i;
  EXPECT_EQ(blocks.back().type, 'Z');
  // The sum is the segment just past the block: a header at 9000h with FFFh paragraphs ends at
  // A000h.
  EXPECT_EQ(blocks.back().header + blocks.back().paragraphs + 1, 0xA000) << "the chain covers memory up to A000h";
}

TEST_F(DosTest, ArenaIsTheChainOfABootedDos) {
  const std::vector<ArenaBlock> blocks = WalkArena(dos());
  ExpectWellFormed(blocks);
  ASSERT_EQ(blocks.size(), 5u) << "DOS, COMMAND.COM, its environment, the program, free memory";
  EXPECT_EQ(blocks[0].owner, 8) << "DOS's own block";
  // A block's owner is the data segment of the program it belongs to. COMMAND.COM's own block and
  // its environment thus carry the same value, header + 1 of the first.
  const uint16_t shell = blocks[1].header + 1;
  EXPECT_EQ(blocks[1].owner, shell) << "COMMAND.COM owns its block";
  EXPECT_EQ(blocks[2].owner, shell) << "and its environment";
  EXPECT_EQ(blocks[3].owner, blocks[3].header + 1) << "the program owns its block";
  EXPECT_EQ(blocks[4].owner, 0) << "free memory";
  for (const ArenaBlock& block : blocks) EXPECT_FALSE(HasKeeperSignature(dos(), block.header + 1));
  EXPECT_TRUE(dos().ResidentPaletteKeeper().IsNull());
}

TEST_F(DosTest, KeeperBlockSitsBeforeTheProgram) {
  dos().InstallResidentPaletteKeeper();
  dos().InstallResidentPaletteKeeper();  // a second install changes nothing
  const std::vector<ArenaBlock> blocks = WalkArena(dos());
  ExpectWellFormed(blocks);
  ASSERT_EQ(blocks.size(), 6u);
  // The keeper takes index 3 and moves the program to index 4. The count of 6 shows that the
  // second install added no further block.
  const ArenaBlock& keeper = blocks[3];
  EXPECT_TRUE(HasKeeperSignature(dos(), keeper.header + 1));
  EXPECT_NE(keeper.owner, 0);
  // 4 paragraphs of 16 bytes make 64 bytes, enough for the signature in bytes 0 to 9, the tone in
  // byte 10 and the levels in bytes 16 to 63.
  EXPECT_GE(keeper.paragraphs, 4) << "the block holds at least bytes 0 to 63";
  EXPECT_EQ(blocks[4].owner, blocks[4].header + 1) << "the program's block follows the keeper's";
  const FarPointer data = dos().ResidentPaletteKeeper();
  EXPECT_EQ(data.segment, keeper.header + 1);
  EXPECT_EQ(data.offset, 0);
  EXPECT_EQ(dos().PeekByte({data.segment, 10}), 100) << "tone";
  for (uint16_t i = 16; i < 64; ++i) EXPECT_LE(dos().PeekByte({data.segment, i}), 15) << "palette level " << i;
}

// Memory a program finds in the arena reads 0 but for the headers, as on
// a machine booted with the keeper's block in place: laid out again, the
// chain leaves nothing of its first layout behind (the first layout's last
// header lies inside the program's block now).
TEST_F(DosTest, ArenaReadsZeroButForItsHeadersBeforeAndAfterTheKeeper) {
  for (const bool keeper : {false, true}) {
    if (keeper) dos().InstallResidentPaletteKeeper();
    const std::vector<ArenaBlock> blocks = WalkArena(dos());
    ExpectWellFormed(blocks);
    const FarPointer keeperData = dos().ResidentPaletteKeeper();
    for (const ArenaBlock& block : blocks) {
      const uint16_t data = block.header + 1;
      if (keeper && data == keeperData.segment) continue;  // holds its signature, tone and palette
      uint32_t nonZero = 0;
      for (uint32_t i = 0; i < uint32_t{block.paragraphs} * 16; ++i) {
        nonZero += dos().PeekByte({static_cast<uint16_t>(data + i / 16), static_cast<uint16_t>(i % 16)}) != 0;
      }
      EXPECT_EQ(nonZero, 0u) << "the block at " << block.header << (keeper ? ", keeper installed" : "");
    }
  }
}

TEST_F(DosTest, WritesIntoTheKeeperBlockAreTraced) {
  dos().InstallResidentPaletteKeeper();
  // The trace opens after the install, so it holds just the writes made below.
  dos_test::TraceLines trace(pc.machine());
  const FarPointer data = dos().ResidentPaletteKeeper();
  uint8_t levels[48];
  for (int i = 0; i < 48; ++i) levels[i] = static_cast<uint8_t>(i % 16);
  // A run of 48 bytes written in one call gives one trace line, not 48. That line carries the tone
  // as well, still 100, because a line shows the state of the block and not just the bytes
  // written.
  dos().PokeBytes({data.segment, 16}, levels, sizeof(levels));
  dos().PokeByte({data.segment, 10}, 40);
  dos().PokeByte({data.segment, 64}, 1);            // past the block's bytes 10..63
  dos().PokeByte({data.segment, 9}, 0);             // the signature's zero byte
  // One segment lower is 16 bytes lower, so offset 26 there is byte 26 - 16 = 10 of the block.
  // Writes must be recognised by their linear address, not by the segment used.
  dos().PokeByte({static_cast<uint16_t>(data.segment - 1), 26}, 7);  // byte 10 through another segment

  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 3u);
  const std::string palette = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  EXPECT_NE(lines[0].find(R"("ev":"resident","tone":100,"palette":")" + palette + "\""), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"("tone":40,)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(R"("tone":7,)"), std::string::npos) << lines[2];
}

TEST_F(DosTest, MemoryIsAddressedBySegmentAndOffset) {
  dos().PokeByte({0x1234, 0x0005}, 0xAB);
  // An address is segment * 16 + offset: 12340h + 5 and 12300h + 45h are both 12345h, the index
  // into Memory() checked next.
  EXPECT_EQ(dos().PeekByte({0x1230, 0x0045}), 0xAB) << "1234:0005 and 1230:0045 are one byte";
  EXPECT_EQ(dos().Memory()[0x12345], 0xAB);
  // 'x' goes to 2000:FFFF and 'y' to 2000:0000, not to the next linear address, 30000h.
  dos().PokeBytes({0x2000, 0xFFFF}, reinterpret_cast<const uint8_t*>("xy"), 2);
  EXPECT_EQ(dos().PeekByte({0x2000, 0x0000}), 'y') << "the offset wraps inside its segment";
  EXPECT_EQ(dos().PeekWord({0x2000, 0xFFFF}), 'x' | ('y' << 8));
  dos().PokeByte({0xB000, 0}, 1);  // above conventional memory: lost, no crash
  EXPECT_EQ(dos().PeekByte({0xB000, 0}), 0xFF);
  // 9FFF:000F is linear 9FFFFh, the last byte below 640 KB, and reads as 0. The high byte would be
  // at A0000h, where reads give FFh.
  EXPECT_EQ(dos().PeekWord({0x9FFF, 0x000F}), 0xFF00) << "the word's high byte lies past 640 KB";
  dos().PokeByte({0x0000, 0x0005}, 0x42);
  // FFFF:0015 is FFFF0h + 15h = 100005h, which wraps to 00005h.
  EXPECT_EQ(dos().PeekByte({0xFFFF, 0x0015}), 0x42) << "addresses wrap at 1 MB";
}

TEST_F(DosTest, HeapBlocksAreZeroFilledWithinTheLimit) {
  EXPECT_EQ(dos().Alloc(0), nullptr);
  auto* big = static_cast<uint8_t*>(dos().Alloc(65535));
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(std::all_of(big, big + 65535, [](uint8_t b) { return b == 0; }));
  std::memset(big, 0xEE, 65535);
  dos().Free(big);
  dos().Free(nullptr);

  dos().SetHeapLimit(100);
  void* first = dos().Alloc(60);
  ASSERT_NE(first, nullptr);
  // 60 + 41 = 101 is one byte too many. The refused request must not count towards the limit, or
  // the 40 bytes asked for next would fail as well.
  EXPECT_EQ(dos().Alloc(41), nullptr) << "past the limit";
  void* second = dos().Alloc(40);
  EXPECT_NE(second, nullptr) << "exactly up to the limit";
  dos().Free(first);
  void* third = dos().Alloc(60);
  EXPECT_NE(third, nullptr) << "a freed block's bytes count again";
  dos().Free(second);
  dos().Free(third);
}

TEST_F(DosTest, LimitLoweredBelowWhatIsTakenRefusesEveryBlock) {
  void* taken = dos().Alloc(50);
  ASSERT_NE(taken, nullptr);
  dos().SetHeapLimit(0);
  EXPECT_EQ(dos().Alloc(1), nullptr);
  dos().SetHeapLimit(20);
  // The room left is 20 - 50, which would wrap to a huge number in unsigned arithmetic. This step
  // catches a limit check that subtracts in that way.
  EXPECT_EQ(dos().Alloc(1), nullptr) << "50 bytes are already taken";
  dos().Free(taken);
  EXPECT_NE(dos().Alloc(20), nullptr);
}

TEST(DosHeap, BlocksStillTakenAreFreedWithTheMachine) {
  // The program ends without freeing what it took, as on DOS; the machine
  // gives the blocks back. The sanitizer build's leak check fails here if not.
  testing_host::TestMachine test;
  // The pointers are dropped on purpose, and the blocks are given back when test is destroyed at
  // the end of the body.
  for (int i = 0; i < 4; ++i) ASSERT_NE(test.machine().dos.Alloc(65535), nullptr);
}

}  // namespace
