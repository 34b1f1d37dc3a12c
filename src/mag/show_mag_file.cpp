#include "show_mag_file.h"

#include "dos.h"
#include "mag_decoder.h"
#include "mag_file.h"
#include "pc98_services.h"
#include "picture_state.h"
#include "resident_palette.h"
#include "sjis.h"

LineRing lineRing{};
FlagLine flagLine{};

namespace {

[[noreturn]] void ExitWithReadError() {
  DosPrintf("%s", Sjis("読み込み出来ません\n"));
  DosExit(1);
}

// The decoder keeps a line inside its ring slot and flag line, and its first
// line inside the planes; a file beyond them is refused before anything is
// allocated or the display touched.
void RefuseUnfitGeometry() {
  if (!GeometryFits(GeometryOf(currentPicture.header))) {
    DosPrintf("%s", Sjis("知らないデータ形式です.\n"));
    DosExit(1);
  }
}

// A flag area of length 0 is empty, not a failed allocation: an encoder
// writes an empty flag B for a picture whose flag A bits are all 0. It is
// neither allocated nor read.
struct FlagBuffer {
  uint8_t* bytes = nullptr;
  uint16_t length = 0;
};

FlagBuffer AllocFlagArea(uint16_t length) {
  if (length == 0) return {};
  return {static_cast<uint8_t*>(AllocOrExit(length)), length};
}

void ReadFlagArea(int file, const FlagBuffer& area) {
  if (area.length != 0) ReadBlockOrExit(file, area.bytes, area.length);
}

void FreeFlagArea(const FlagBuffer& area) {
  if (area.bytes) DosFree(area.bytes);
}

// The keeper records the shown palette as the levels the registers take.
void StoreShownPalette() {
  uint8_t values[ResidentPalette::kPaletteBytes];
  for (int i = 0; i < ResidentPalette::kPaletteBytes; ++i) values[i] = currentPicture.palette.bytes[i] >> 4;
  StoreResidentPalette(residentPalette, values);
}

void SelectLineMode() {
  SetGraphicsMode(currentPicture.header.screenMode & kMode200Lines ? pc98::kGraphicsMode200 : pc98::kGraphicsMode400);
}

// Each decoded column reaches all four planes with one load of the tile
// registers and one store; a whole decoded line goes as one run of them.
struct TileWriteSink {
  void Column(uint16_t offset, uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
    WriteTileByte(offset, plane0, plane1, plane2, plane3);
  }
  void Line(uint16_t offset, uint16_t count, const PlaneLine& line) {
    const uint8_t* const planeBytes[4] = {line.bytes[0], line.bytes[1], line.bytes[2], line.bytes[3]};
    WriteTileBytes(offset, count, planeBytes);
  }
};

void DrawPicture(int file, const FlagBuffer& flagA, const FlagBuffer& flagB, uint8_t* chunk) {
  // A refill that fails mid-picture switches the graphic charger off before
  // the program ends, so the planes are left in plain CPU access.
  auto refill = [file](uint8_t* bytes) {
    if (DosRead(file, bytes, kPixelChunkFill).error) {
      EndTileWrite();
      ExitWithReadError();
    }
  };
  TileWriteSink sink;
  BeginTileWrite();
  DecodePicture(GeometryOf(currentPicture.header), {flagA.bytes, flagA.length}, {flagB.bytes, flagB.length},
                PixelChunk(chunk, refill), lineRing, flagLine, sink);
  EndTileWrite();
}

}  // namespace

void* AllocOrExit(uint16_t size) {
  void* block = DosAlloc(size);
  if (!block) {
    DosPrintf(Sjis("%u バイトのメモリが確保出来ません.\n"), unsigned{size});
    DosExit(1);
  }
  return block;
}

uint16_t ReadBlockOrExit(int file, void* buffer, uint16_t count) {
  const platform::DosReadResult result = DosRead(file, buffer, count);
  if (result.error) ExitWithReadError();
  return result.count;
}

void ShowMagFile(const char* path) {
  residentPalette = FindResidentPalette();
  const int file = OpenMagFile(path);
  RefuseUnfitGeometry();

  const FlagBuffer flagA = AllocFlagArea(FlagALength(currentPicture.header));
  const FlagBuffer flagB = AllocFlagArea(FlagBLength(currentPicture.header));
  uint8_t* chunk = static_cast<uint8_t*>(AllocOrExit(kPixelChunkBytes));
  ReadFlagArea(file, flagA);
  ReadFlagArea(file, flagB);
  ReadBlockOrExit(file, chunk, kPixelChunkFill);

  EnableAnalogMode();
  WriteAnalogPalette(currentPicture.palette.bytes);
  StoreShownPalette();
  SelectLineMode();
  DrawPicture(file, flagA, flagB, chunk);

  DosClose(file);
  DosFree(chunk);
  FreeFlagArea(flagB);
  FreeFlagArea(flagA);
}
