// A run of tile writes in one call must leave the machine exactly as the
// same port writes and stores one by one do: planes, tile registers and the
// register cycle, in every charger mode.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "machine.h"
#include "test_host.h"

namespace {

struct Case {
  const char* name;
  uint8_t mode;    // written to 7Ch before the run
  int preWrites;   // tile register writes after it, moving the register cycle
  uint16_t segment;
  uint16_t offset;
  uint16_t count;
};

constexpr Case kCases[] = {
    {"tile write, all planes", 0x80, 0, 0xA800, 1234, 80},
    {"a run across 32 KB", 0x80, 0, 0xA800, 32760, 16},
    {"a run across 64 KB", 0x80, 0, 0xA800, 0xFFF8, 16},
    {"a run longer than a plane", 0x80, 0, 0xA800, 100, 40000},
    {"register cycle not at plane 0", 0x80, 1, 0xA800, 500, 33},
    {"planes 0 and 2 disabled", 0x85, 0, 0xA800, 640, 80},
    {"read-modify-write", 0xC0, 0, 0xA800, 7, 20},
    {"charger off, plane 2's segment", 0x00, 0, 0xB800, 31990, 20},
    {"empty run", 0x80, 2, 0xA800, 9, 0},
};

// Distinct bytes for each plane and column, and planes that start out full.
std::vector<uint8_t> PlaneRun(int k, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + k * 61 + 1);
  return bytes;
}

void Prepare(platform::Machine& machine, const Case& c) {
  for (int k = 0; k < 4; ++k) {
    for (size_t i = 0; i < machine.graphics.planes[k].size(); ++i) {
      machine.graphics.planes[k][i] = static_cast<uint8_t>(i * 13 + k);
    }
  }
  machine.Out(pc98::kPortGrcgMode, c.mode);
  for (int i = 0; i < c.preWrites; ++i) machine.Out(pc98::kPortGrcgTile, static_cast<uint8_t>(0xE0 + i));
}

TEST(TileWriteRunTest, LeavesWhatTheWritesOneByOneLeave) {
  for (const Case& c : kCases) {
    const std::vector<uint8_t> runs[4] = {PlaneRun(0, c.count), PlaneRun(1, c.count), PlaneRun(2, c.count),
                                          PlaneRun(3, c.count)};
    const uint8_t* const tileBytes[4] = {runs[0].data(), runs[1].data(), runs[2].data(), runs[3].data()};

    testing_host::TestMachine oneByOne;
    platform::Machine& a = oneByOne.machine();
    Prepare(a, c);
    for (int i = 0; i < c.count; ++i) {
      for (int k = 0; k < 4; ++k) a.Out(pc98::kPortGrcgTile, tileBytes[k][i]);
      a.StoreGraphics(c.segment, static_cast<uint16_t>(c.offset + i), 0xFF);
    }

    testing_host::TestMachine atOnce;
    platform::Machine& b = atOnce.machine();
    Prepare(b, c);
    b.TileWriteRun(c.segment, c.offset, c.count, tileBytes, 0xFF);

    EXPECT_EQ(b.graphics.planes, a.graphics.planes) << c.name;
    EXPECT_EQ(b.graphics.tiles, a.graphics.tiles) << c.name;
    EXPECT_EQ(b.graphics.tileIndex, a.graphics.tileIndex) << c.name;
  }
}

}  // namespace
