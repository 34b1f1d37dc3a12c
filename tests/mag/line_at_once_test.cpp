// The decoder takes a line at once when it can and a column at a time near a
// pixel chunk refill or the end of a flag area. Both ways must leave the same
// planes, ring and flag line, whatever the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "mag_decoder.h"
#include "mag_fixture.h"

namespace {

struct Planes {
  uint8_t bytes[4][32768] = {};
};

// Takes columns one by one.
struct ColumnSink {
  Planes* planes;
  void Column(uint16_t offset, uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    const uint8_t bytes[4] = {plane0, plane1, plane2, plane3};
    for (int k = 0; k < 4; ++k) planes->bytes[k][offset] = bytes[k];
  }
};

// Takes whole lines too.
struct LineSink : ColumnSink {
  void Line(uint16_t offset, uint16_t count, const PlaneLine& line) {
    for (int k = 0; k < 4; ++k) std::memcpy(&planes->bytes[k][offset], line.bytes[k], count);
  }
};

// The same chunk, but offering only a unit at a time, which keeps the
// decoder to its column-at-a-time way.
template <class Chunk>
struct UnitByUnit {
  Chunk* chunk;
  uint16_t PeekLiteralUnit() const { return chunk->PeekLiteralUnit(); }
  void Take(bool take) { chunk->Take(take); }
};

struct Decoded {
  std::unique_ptr<Planes> planes = std::make_unique<Planes>();
  LineRing ring{};
  FlagLine flagLine{};
};

// Decodes the file's body as the viewer does; lineAtOnce picks the way.
// The ring starts out full of a pattern, so that copies from above the
// picture show too.
Decoded Decode(const std::vector<uint8_t>& file, bool lineAtOnce) {
  size_t h = 8;
  while (file.at(h) != 0x1A) ++h;
  ++h;
  MagHeader header;
  std::memcpy(&header, &file.at(h), sizeof header);
  const uint8_t* body = file.data() + h + 80;
  const size_t size = file.size() - h - 80;
  const uint16_t lengthA = FlagALength(header), lengthB = FlagBLength(header);
  const FlagArea flagA{body, std::min<uint32_t>(lengthA, static_cast<uint32_t>(size))};
  const FlagArea flagB{body + flagA.length, std::min<uint32_t>(lengthB, static_cast<uint32_t>(size - flagA.length))};
  MemoryReader reader(flagB.bytes + flagB.length, size - flagA.length - flagB.length);

  Decoded decoded;
  for (int i = 0; i < kRingUnits; ++i) decoded.ring[i] = static_cast<uint16_t>(i * 40503u);
  std::vector<uint8_t> chunkBytes(kPixelChunkBytes, 0);
  reader.Read(chunkBytes.data(), kPixelChunkFill);
  auto refill = [&reader](uint8_t* bytes) { reader.Read(bytes, kPixelChunkFill); };
  PixelChunk chunk(chunkBytes.data(), refill);
  const MagGeometry geometry = GeometryOf(header);
  if (lineAtOnce) {
    LineSink sink{{decoded.planes.get()}};
    DecodePicture(geometry, flagA, flagB, std::move(chunk), decoded.ring, decoded.flagLine, sink);
  } else {
    ColumnSink sink{decoded.planes.get()};
    DecodePicture(geometry, flagA, flagB, UnitByUnit<decltype(chunk)>{&chunk}, decoded.ring, decoded.flagLine,
                  sink);
  }
  return decoded;
}

std::vector<uint8_t> CorpusFile(const char* name) {
  std::ifstream in(std::string(ZEDEZO_CORPUS_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mag_fixture::Picture Placed(mag_fixture::Picture picture, uint16_t x0, uint16_t y0) {
  picture.x0 = x0;
  picture.y0 = y0;
  return picture;
}

// A file whose flag areas end early, so the last lines read past them.
std::vector<uint8_t> ShortFlagAreas() {
  mag_fixture::MagParts parts = mag_fixture::EncodeParts(mag_fixture::Gradient(200, 60));
  parts.flagA.resize(parts.flagA.size() - 9);
  parts.flagB.resize(parts.flagB.size() / 2);
  mag_fixture::SetOffsets(parts);
  return mag_fixture::Serialise(parts);
}

TEST(LineAtOnceTest, GivesWhatColumnByColumnGives) {
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } rows[] = {
      {"corpus test2.mag", CorpusFile("test2.mag")},
      {"corpus ryza01.mag", CorpusFile("ryza01.mag")},
      {"gradient 640 x 400", mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400))},
      // Mostly literal: 128000 bytes of pixel data, refilled twice mid-line.
      {"noise 640 x 400", mag_fixture::EncodeMag(mag_fixture::Noise(640, 400, 7))},
      // 13 columns a line, so the flag A bits of a line start mid-byte.
      {"noise 100 x 50 at 20, 390", mag_fixture::EncodeMag(Placed(mag_fixture::Noise(100, 50, 3), 20, 390))},
      {"gradient 1024 wide", mag_fixture::EncodeMag(mag_fixture::Gradient(1024, 30))},
      {"flag areas that end early", ShortFlagAreas()},
  };
  for (const auto& row : rows) {
    if (row.file.empty()) continue;  // no corpus beside the project
    const Decoded whole = Decode(row.file, true), byColumn = Decode(row.file, false);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(std::memcmp(whole.planes->bytes[k], byColumn.planes->bytes[k], 32768), 0)
          << row.name << ": plane " << k;
    }
    EXPECT_EQ(whole.ring, byColumn.ring) << row.name;
    EXPECT_EQ(whole.flagLine, byColumn.flagLine) << row.name;
  }
}

}  // namespace
