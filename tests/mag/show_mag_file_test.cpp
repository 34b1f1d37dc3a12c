// The viewer's loader on the emulated machine: files from drive T:, pixels
// read back from the planes, messages from standard output.
#include <gtest/gtest.h>

#include "mag_file.h"
#include "mag_test_support.h"

namespace {

using mag_fixture::MagParts;
using mag_fixture::Picture;

// An all-literal picture: no flag bits set, so both flag areas are empty.
MagParts LiteralParts(uint16_t x0, uint16_t y0, int width, int height, std::vector<uint8_t> pixelBytes) {
  MagParts parts;
  parts.palette = mag_fixture::DistinctPalette();
  parts.header.x0 = x0;
  parts.header.y0 = y0;
  parts.header.x1 = static_cast<uint16_t>(x0 + width - 1);
  parts.header.y1 = static_cast<uint16_t>(y0 + height - 1);
  parts.pixels = std::move(pixelBytes);
  mag_fixture::SetOffsets(parts);
  return parts;
}

// Bytes with no repeats that a wrong refill could hide behind.
std::vector<uint8_t> CountingBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8) * 13 + (i >> 16));
  return bytes;
}

using mag_fixture::Unpack;

using ShowMagFileTest = LoaderTest;

TEST_F(ShowMagFileTest, DrawsThePictureWithItsPaletteAtFullBrightness) {
  Picture picture = mag_fixture::Gradient(640, 400);
  picture.comment = "gradient";
  const std::string path = Put("GRAD.MAG", mag_fixture::EncodeMag(picture));
  StartTrace();
  EXPECT_EQ(Show(path), -1);

  EXPECT_EQ(Output(), "T:\\GRAD.MAG  : gradient\r\n\r\n");
  EXPECT_EQ(Pixels(0, 0, 640, 400), picture.pixels);
  EXPECT_TRUE(graphics().analogMode);
  EXPECT_FALSE(graphics().lines200);
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(graphics().palette[i][c], picture.palette[3 * i + c] >> 4) << "colour " << i;
  }
  EXPECT_EQ(TraceOf("grcg"), (std::vector<std::string>{R"("ev":"grcg","mode":"80"})", R"("ev":"grcg","mode":"00"})"}));
  EXPECT_EQ(TraceOf("bios"), std::vector<std::string>{R"("ev":"bios","ah":"42","ch":"C0"})"});
  EXPECT_EQ(graphics().grcgMode, 0);
}

// Pictures with no column or no line: nothing drawn, the charger on and off.
TEST_F(ShowMagFileTest, EmptyRectanglesDrawNothing) {
  const struct {
    const char* name;
    uint16_t x0, y0, x1, y1;
  } rows[] = {
      {"x1 >> 3 below x0 >> 3", 16, 0, 15, 10},
      {"y1 above y0", 0, 10, 63, 9},
  };
  for (const auto& row : rows) {
    MagParts parts = LiteralParts(0, 0, 1, 1, CountingBytes(64));
    parts.header.x0 = row.x0;
    parts.header.y0 = row.y0;
    parts.header.x1 = row.x1;
    parts.header.y1 = row.y1;
    const std::string path = Put("EMPTY.MAG", Serialise(parts));
    mag_fixture::FillPlanes(graphics(), 6);
    StartTrace();
    EXPECT_EQ(Show(path), -1) << row.name;
    EXPECT_EQ(Pixels(0, 0, 640, 400), std::vector<uint8_t>(640 * 400, 6)) << row.name;
    EXPECT_EQ(TraceOf("grcg"), (std::vector<std::string>{R"("ev":"grcg","mode":"80"})", R"("ev":"grcg","mode":"00"})"}))
        << row.name;
  }
}

TEST_F(ShowMagFileTest, TwoColumnPictureAtX0Of4CoversPixels0To15) {
  const std::vector<uint8_t> data = CountingBytes(8 * 3);  // four units a line
  const std::string path = Put("NARROW.MAG", Serialise(LiteralParts(4, 0, 8, 3, data)));
  mag_fixture::FillPlanes(graphics(), 15);
  EXPECT_EQ(Show(path), -1);
  const std::vector<uint8_t> pixels = Unpack(data);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(Pixels(0, y, 16, 1), std::vector<uint8_t>(pixels.begin() + 16 * y, pixels.begin() + 16 * (y + 1)));
    EXPECT_EQ(Pixels(16, y, 1, 1), std::vector<uint8_t>{15}) << "pixel 16 lies outside both columns";
  }
}

TEST_F(ShowMagFileTest, TwoHundredLinePictureSelectsTheLineModeAndDrawsPlaneLines) {
  Picture picture = mag_fixture::Gradient(640, 190);
  picture.y0 = 10;
  picture.screenMode = 0x01;
  const std::string path = Put("LOW.MAG", mag_fixture::EncodeMag(picture));
  StartTrace();
  EXPECT_EQ(Show(path), -1);
  EXPECT_TRUE(graphics().lines200);
  EXPECT_EQ(TraceOf("bios"), std::vector<std::string>{R"("ev":"bios","ah":"42","ch":"80"})"});
  EXPECT_EQ(Pixels(0, 10, 640, 190), picture.pixels);
}

// Past line 399 a picture goes on at plane offset 0, whatever its x0.
TEST_F(ShowMagFileTest, LinesBelow399WrapToTheTopLeft) {
  for (uint16_t x0 : {0, 64}) {
    const std::vector<uint8_t> data = CountingBytes(8 * 4);  // 16 pixels, 4 lines
    const std::string path = Put("WRAP.MAG", Serialise(LiteralParts(x0, 398, 16, 4, data)));
    mag_fixture::FillPlanes(graphics(), 0);
    EXPECT_EQ(Show(path), -1);
    const std::vector<uint8_t> pixels = Unpack(data);
    auto line = [&](int y) { return std::vector<uint8_t>(pixels.begin() + 16 * y, pixels.begin() + 16 * (y + 1)); };
    EXPECT_EQ(Pixels(x0, 398, 16, 1), line(0)) << "x0 " << x0;
    EXPECT_EQ(Pixels(x0, 399, 16, 1), line(1)) << "x0 " << x0;
    EXPECT_EQ(Pixels(0, 0, 16, 1), line(2)) << "x0 " << x0;
    EXPECT_EQ(Pixels(0, 1, 16, 1), line(3)) << "x0 " << x0;
  }
}

// 640 x 400 all literal takes 128000 bytes: two refills of 65520.
TEST_F(ShowMagFileTest, PixelDataRefillsEvery65520Bytes) {
  const std::vector<uint8_t> data = CountingBytes(128000);
  const std::string path = Put("BIG.MAG", Serialise(LiteralParts(0, 0, 640, 400, data)));
  EXPECT_EQ(Show(path), -1);
  EXPECT_EQ(Pixels(0, 0, 640, 400), Unpack(data));
}

// Data that end 100 bytes into the second chunk: the rest of the chunk still
// holds the first chunk's bytes, and they are decoded again.
TEST_F(ShowMagFileTest, DataThatEndEarlyDecodeTheOlderChunkBytesAgain) {
  const std::vector<uint8_t> data = CountingBytes(65520 + 100);
  const std::string path = Put("SHORT.MAG", Serialise(LiteralParts(0, 0, 640, 400, data)));
  EXPECT_EQ(Show(path), -1);
  // The whole data, then the older chunk's bytes from offset 100 on.
  std::vector<uint8_t> stream(data);
  for (size_t i = 100; i < 128000 - 65520; ++i) stream.push_back(data[i]);
  EXPECT_EQ(Pixels(0, 0, 640, 400), Unpack(stream));
}

TEST_F(ShowMagFileTest, SmallerPictureLeavesTheOlderPixelsAround) {
  const Picture large = mag_fixture::Noise(640, 400, 21);
  EXPECT_EQ(Show(Put("LARGE.MAG", mag_fixture::EncodeMag(large))), -1);
  Picture small = mag_fixture::Filled(32, 8, 12);
  small.x0 = 64;
  small.y0 = 100;
  EXPECT_EQ(Show(Put("SMALL.MAG", mag_fixture::EncodeMag(small))), -1);
  std::vector<uint8_t> want = large.pixels;
  for (int y = 100; y < 108; ++y) {
    for (int x = 64; x < 96; ++x) want[y * 640 + x] = 12;
  }
  EXPECT_EQ(Pixels(0, 0, 640, 400), want);
}

// A copy from above the picture reads the ring as the picture before left it.
TEST_F(ShowMagFileTest, RingCarriesOverFromThePictureBefore) {
  const Picture first = mag_fixture::Noise(64, 16, 4);
  EXPECT_EQ(Show(Put("FIRST.MAG", mag_fixture::EncodeMag(first))), -1);
  MagParts parts = LiteralParts(0, 200, 64, 1, {});
  parts.flagA = {0xFF};
  parts.flagB.assign(8, 0xCC);  // both units 8 lines up: slot 8, the first picture's line 8
  mag_fixture::SetOffsets(parts);
  EXPECT_EQ(Show(Put("SECOND.MAG", Serialise(parts))), -1);
  EXPECT_EQ(Pixels(0, 200, 64, 1), std::vector<uint8_t>(first.pixels.begin() + 8 * 64, first.pixels.begin() + 9 * 64));
}

// An encoder writes no flag B at all when no flag A bit is set. That is an
// empty area, drawn like any other picture.
TEST_F(ShowMagFileTest, EmptyFlagAreasAreNoAllocationFailure) {
  const std::vector<uint8_t> data = CountingBytes(32);
  const std::string path = Put("LITERAL.MAG", Serialise(LiteralParts(0, 0, 32, 2, data)));
  EXPECT_EQ(Show(path), -1);
  EXPECT_EQ(Output(), "T:\\LITERAL.MAG  : \r\n\r\n");
  EXPECT_EQ(Pixels(0, 0, 32, 2), Unpack(data));
}

TEST_F(ShowMagFileTest, AreaOffsetsCountByTheirLowSixteenBits) {
  const Picture picture = mag_fixture::Gradient(64, 32);
  MagParts parts = mag_fixture::EncodeParts(picture);
  parts.header.flagAOffset += 0x10000;
  parts.header.flagBOffset += 0x30000;
  parts.header.pixelOffset += 0x20000;
  parts.header.flagBSize = 0xDEADBEEF;
  parts.header.pixelSize = 0;
  EXPECT_EQ(Show(Put("HIGH.MAG", Serialise(parts))), -1);
  EXPECT_EQ(Pixels(0, 0, 64, 32), picture.pixels);
}

TEST_F(ShowMagFileTest, RecordsTheShownPaletteInTheResidentBlock) {
  machine().dos.InstallResidentPaletteKeeper();
  const platform::FarPointer keeper = machine().dos.ResidentPaletteKeeper();
  PokeByte({keeper.segment, 10}, 37);
  const Picture picture = mag_fixture::Filled(8, 1, 3);
  EXPECT_EQ(Show(Put("KEEP.MAG", mag_fixture::EncodeMag(picture))), -1);
  EXPECT_EQ(residentPalette.segment, keeper.segment);
  EXPECT_EQ(PeekByte({keeper.segment, 10}), 100);
  for (int i = 0; i < 48; ++i) {
    EXPECT_EQ(PeekByte({keeper.segment, static_cast<uint16_t>(16 + i)}), picture.palette[i] >> 4) << "byte " << i;
  }
}

TEST_F(ShowMagFileTest, PrintsTheNameLineAndTheTextInTwoStretches) {
  const std::string sjisText = Sjis("漢字");
  const struct {
    const char* name;
    std::string comment;
    std::string want;  // what follows "T:\TEXT.MAG  : "
  } rows[] = {
      {"empty", "", "\r\n\r\n"},
      {"24 bytes", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx\r\n\r\n"},
      {"30 bytes", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx\r\nyz0123\r\n"},
      {"Shift-JIS and control bytes pass", sjisText + "\x1b[0m", sjisText + "\x1b[0m\r\n\r\n"},
  };
  for (const auto& row : rows) {
    test.host.ClearOutput();
    Picture picture = mag_fixture::Filled(8, 1, 1);
    picture.comment = row.comment;
    EXPECT_EQ(Show(Put("TEXT.MAG", mag_fixture::EncodeMag(picture))), -1) << row.name;
    EXPECT_EQ(Output(), "T:\\TEXT.MAG  : " + row.want) << row.name;
  }
}

// Each refusal: its message after what was printed so far, status 1, and
// the display as it was.
TEST_F(ShowMagFileTest, RefusesWhatItCannotShow) {
  auto fileWith = [](auto change) {
    MagParts parts = mag_fixture::EncodeParts(mag_fixture::Filled(16, 2, 1));
    parts.comment = "note";
    change(parts);
    return Serialise(parts);
  };
  const std::vector<uint8_t> good = fileWith([](MagParts&) {});
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::string want;  // after "T:\BAD.MAG  : "
  } rows[] = {
      {"sixth signature byte 1", fileWith([](MagParts& p) { p.signature = "MAKI01  "; }),
       DosText("知らないデータ形式です.\n")},
      {"end of file in the signature", std::vector<uint8_t>(good.begin(), good.begin() + 5),
       DosText("知らないデータ形式です.\n")},
      {"end of file in the text", std::vector<uint8_t>(good.begin(), good.begin() + 11),
       "not\r\n\r\n" + DosText("ヘッダの読み込みに失敗しました.\n")},
      {"end of file in the palette", std::vector<uint8_t>(good.begin(), good.begin() + 13 + 79),
       "note\r\n\r\n" + DosText("ヘッダの読み込みに失敗しました.\n")},
      {"256 colours, 200 lines", fileWith([](MagParts& p) { p.header.screenMode = 0x81; }),
       "note\r\n\r\n" + DosText("256色データには対応していません.\n")},
      {"129 columns", fileWith([](MagParts& p) { p.header.x1 = 1031; }),
       "note\r\n\r\n" + DosText("知らないデータ形式です.\n")},
      {"first line at plane offset 32000", fileWith([](MagParts& p) { p.header.y0 = 400, p.header.y1 = 401; }),
       "note\r\n\r\n" + DosText("知らないデータ形式です.\n")},
  };
  for (const auto& row : rows) {
    test.host.ClearOutput();
    mag_fixture::FillPlanes(graphics(), 2);
    EXPECT_EQ(Show(Put("BAD.MAG", row.file)), 1) << row.name;
    EXPECT_EQ(Output(), "T:\\BAD.MAG  : " + row.want) << row.name;
    EXPECT_FALSE(graphics().analogMode) << row.name;
    EXPECT_EQ(Pixels(0, 0, 640, 400), std::vector<uint8_t>(640 * 400, 2)) << row.name;
  }
}

TEST_F(ShowMagFileTest, AcceptsScreenModeBitsOtherThan7) {
  Picture picture = mag_fixture::Gradient(64, 8);
  picture.screenMode = 0x7E;
  EXPECT_EQ(Show(Put("MODE.MAG", mag_fixture::EncodeMag(picture))), -1);
  EXPECT_FALSE(graphics().lines200);
  EXPECT_EQ(Pixels(0, 0, 64, 8), picture.pixels);
}

TEST_F(ShowMagFileTest, MissingFileIsReportedWithItsPath) {
  EXPECT_EQ(Show("T:\\NONE.MAG"), 1);
  EXPECT_EQ(Output(), DosText("[ T:\\NONE.MAG ]がオープン出来ませんでした.\n"));
}

// The heap runs out at each of the three buffers in turn; the message names
// the size asked for. A failed load frees nothing, so each row has a fresh
// machine.
TEST_F(ShowMagFileTest, AllocationFailureNamesTheSize) {
  MagParts parts = mag_fixture::EncodeParts(mag_fixture::Gradient(64, 16));
  const std::string path = Put("HEAP.MAG", Serialise(parts));
  const size_t flagA = parts.flagA.size(), flagB = parts.flagB.size();
  ASSERT_GT(flagB, 0u);
  const struct {
    size_t heapLimit;
    size_t wantSize;
  } rows[] = {{flagA - 1, flagA}, {flagA + flagB - 1, flagB}, {flagA + flagB + 65533, 65534}};
  for (const auto& row : rows) {
    testing_host::TestMachine fresh;
    fresh.machine().dos.MapDrive('T', dir.path());
    fresh.machine().dos.SetHeapLimit(row.heapLimit);
    EXPECT_EQ(testing_host::StatusOf([&] { ShowMagFile(path.c_str()); }), 1) << "limit " << row.heapLimit;
    EXPECT_EQ(fresh.host.Output(),
              "T:\\HEAP.MAG  : \r\n\r\n" + DosText(std::to_string(row.wantSize) + " バイトのメモリが確保出来ません.\n"))
        << "limit " << row.heapLimit;
  }
}

TEST_F(ShowMagFileTest, AllocOrExitOfZeroBytesFails) {
  EXPECT_EQ(testing_host::StatusOf([] { AllocOrExit(0); }), 1);
  EXPECT_EQ(Output(), DosText("0 バイトのメモリが確保出来ません.\n"));
}

// Whatever a file holds, the load either draws or refuses it, and never
// reads or writes outside its buffers (the sanitizer build checks that):
// every truncation of a small file, and headers with fields out of range.
TEST_F(ShowMagFileTest, ArbitraryFilesAreDrawnOrRefusedSafely) {
  Picture picture = mag_fixture::Gradient(48, 6);
  picture.comment = "truncated";
  const std::vector<uint8_t> good = mag_fixture::EncodeMag(picture);
  for (size_t length = 0; length <= good.size(); ++length) {
    const int status = Show(Put("CUT.MAG", std::vector<uint8_t>(good.begin(), good.begin() + length)));
    EXPECT_TRUE(status == 1 || status == -1) << "length " << length << ": status " << status;
  }
  uint32_t state = 12345;
  auto next = [&state](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int i = 0; i < 60; ++i) {
    MagParts parts = mag_fixture::EncodeParts(picture);
    parts.header.x0 = static_cast<uint16_t>(next(1100));
    parts.header.x1 = static_cast<uint16_t>(next(1100));
    parts.header.y0 = static_cast<uint16_t>(next(900));
    parts.header.y1 = static_cast<uint16_t>(parts.header.y0 + next(40) - 8);
    parts.header.flagAOffset = next(0x10000);
    parts.header.flagBOffset = next(0x10000);
    parts.header.pixelOffset = next(0x10000);
    const int status = Show(Put("ODD.MAG", Serialise(parts)));
    EXPECT_TRUE(status == 1 || status == -1) << "case " << i << ": status " << status;
  }
}

// A host that closes the program's file behind its back once standard output
// has received the given text, so the loader's next read fails.
class ClosingHost : public testing_host::TestHost {
 public:
  ClosingHost(std::string trigger, int handle) : trigger_(std::move(trigger)), handle_(handle) {}
  void StandardOutput(std::string_view dosBytes) override {
    TestHost::StandardOutput(dosBytes);
    if (!closed_ && Output().ends_with(trigger_)) {
      platform::TheMachine().dos.Close(handle_);
      closed_ = true;
    }
  }

 private:
  std::string trigger_;
  int handle_;
  bool closed_ = false;
};

TEST_F(ShowMagFileTest, ReadErrorsEndTheLoadWithTheirMessage) {
  Picture picture = mag_fixture::Filled(16, 2, 3);
  picture.comment = "abc";
  const std::string path = Put("READ.MAG", mag_fixture::EncodeMag(picture));
  const int handle = DosOpen(path.c_str(), platform::DosOpenMode::kBinary);  // the handle the load will get
  DosClose(handle);
  const struct {
    const char* name;
    std::string trigger;  // output after which the file goes
    std::string want;
  } rows[] = {
      {"in the signature", "T:\\READ.MAG  : ", DosText("読み込み出来ません\n")},
      {"in the text", "T:\\READ.MAG  : a", DosText("読み込み出来ません\n")},
      {"in the header", "T:\\READ.MAG  : abc\r\n\r\n", DosText("ヘッダの読み込みに失敗しました.\n")},
  };
  for (const auto& row : rows) {
    ClosingHost host(row.trigger, handle);
    platform::Machine machine(host);
    platform::Machine* previous = platform::gMachine;
    platform::InstallMachine(&machine);
    machine.dos.MapDrive('T', dir.path());
    EXPECT_EQ(testing_host::StatusOf([&] { ShowMagFile(path.c_str()); }), 1) << row.name;
    platform::InstallMachine(previous);
    EXPECT_EQ(host.Output(), row.trigger + row.want) << row.name;
  }
}

}  // namespace
