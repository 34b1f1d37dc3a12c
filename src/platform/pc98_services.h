// The PC-9801 display, palette and keyboard services the program calls: each
// is an int 18h BIOS call or a few port accesses on the installed machine.
#pragma once

#include <cstdint>

#include "machine.h"

// int 18h AH=00h: waits for a key; character code (AL) and key code (AH).
platform::KeyPress GetKey();
void TextDisplayStart();      // int 18h AH=0Ch
void TextDisplayStop();       // int 18h AH=0Dh
void GraphicsDisplayStart();  // int 18h AH=40h
void GraphicsDisplayStop();   // int 18h AH=41h
void SetGraphicsMode(uint8_t ch);  // int 18h AH=42h; C0h 640 x 400, 80h 640 x 200
void EnableAnalogMode();           // port 6Ah <- 01h
// For colour i = 0 to 15: A8h <- i, AAh <- green >> 4, ACh <- red >> 4,
// AEh <- blue >> 4, from 48 bytes in green, red, blue order.
void WriteAnalogPalette(const uint8_t* greenRedBlue);
// Reads port A0h until bit 5 is set, then until it is clear.
void WaitVerticalRetrace();
void Delay(unsigned milliseconds);

// GRCG on, tile-write mode, all planes (7Ch <- 80h).
inline void BeginTileWrite() { platform::TheMachine().Out(pc98::kPortGrcgMode, pc98::kGrcgEnable); }
// Four tile registers in plane order, then a store of FFh at A800h:offset.
inline void WriteTileByte(uint16_t offset, uint8_t plane0, uint8_t plane1, uint8_t plane2, uint8_t plane3) {
  platform::Machine& machine = platform::TheMachine();
  machine.Out(pc98::kPortGrcgTile, plane0);
  machine.Out(pc98::kPortGrcgTile, plane1);
  machine.Out(pc98::kPortGrcgTile, plane2);
  machine.Out(pc98::kPortGrcgTile, plane3);
  machine.StoreGraphics(pc98::kSegmentPlane0, offset, 0xFF);
}
// WriteTileByte for count columns in a row: column i at offset + i, with
// planeBytes[0][i] to planeBytes[3][i]. The machine takes the run in one call.
inline void WriteTileBytes(uint16_t offset, uint16_t count, const uint8_t* const planeBytes[4]) {
  platform::TheMachine().TileWriteRun(pc98::kSegmentPlane0, offset, count, planeBytes, 0xFF);
}
inline void EndTileWrite() { platform::TheMachine().Out(pc98::kPortGrcgMode, 0x00); }
