// Facts of the NEC PC-9801 that the emulated machine models, one a line, each
// with where it comes from.
#pragma once

#include <cstdint>

namespace pc98 {

// I/O ports (PC-9801 technical reference, I/O map).
inline constexpr uint16_t kPortGdcGraphicsStatus = 0xA0;  // graphics GDC status (read)
inline constexpr uint16_t kPortModeFlip2 = 0x6A;          // mode F/F 2: 01h = 16-colour analog
inline constexpr uint16_t kPortPaletteIndex = 0xA8;       // analog palette: colour number
inline constexpr uint16_t kPortPaletteGreen = 0xAA;       // analog palette: green level 0-15
inline constexpr uint16_t kPortPaletteRed = 0xAC;         // analog palette: red level 0-15
inline constexpr uint16_t kPortPaletteBlue = 0xAE;        // analog palette: blue level 0-15
inline constexpr uint16_t kPortGrcgMode = 0x7C;           // graphic charger mode register
inline constexpr uint16_t kPortGrcgTile = 0x7E;           // graphic charger tile registers, cycled 0..3

// GDC status bit 5: vertical retrace in progress (uPD7220 status register).
inline constexpr uint8_t kGdcStatusVsync = 0x20;

// Graphic charger mode register bits (7Ch): bit 7 enable, bit 6 read-modify-write,
// bits 3-0 plane disable (plane 0 in bit 0).
inline constexpr uint8_t kGrcgEnable = 0x80;
inline constexpr uint8_t kGrcgReadModifyWrite = 0x40;
inline constexpr uint8_t kGrcgPlaneDisableMask = 0x0F;

// Graphics memory: four planes of 32 KB; 80 bytes a line, 400 lines use 32000 bytes.
inline constexpr uint32_t kPlaneBytes = 0x8000;
inline constexpr uint16_t kSegmentPlane0 = 0xA800;  // blue
inline constexpr uint16_t kSegmentPlane1 = 0xB000;  // red
inline constexpr uint16_t kSegmentPlane2 = 0xB800;  // green
inline constexpr uint16_t kSegmentPlane3 = 0xE000;  // intensity

// Display timing: the 24 kHz monitor's 400-line mode refreshes at 56.42 Hz;
// 440 raster lines a frame, of which 400 are shown, so the vertical retrace
// takes the remaining 40 line times.
inline constexpr double kFrameHz = 56.42;
inline constexpr double kFrameMs = 1000.0 / kFrameHz;
inline constexpr double kRetraceMs = kFrameMs * 40.0 / 440.0;

// CRT and keyboard BIOS, int 18h function numbers (AH).
inline constexpr uint8_t kBiosKeyRead = 0x00;
inline constexpr uint8_t kBiosTextStart = 0x0C;
inline constexpr uint8_t kBiosTextStop = 0x0D;
inline constexpr uint8_t kBiosGraphicsStart = 0x40;
inline constexpr uint8_t kBiosGraphicsStop = 0x41;
inline constexpr uint8_t kBiosGraphicsMode = 0x42;
// int 18h AH=42h, CH: bits 7-6 = 11b for 640 x 400, 10b for 640 x 200 (lower half).
inline constexpr uint8_t kGraphicsMode400 = 0xC0;
inline constexpr uint8_t kGraphicsMode200 = 0x80;

// Keyboard key codes as int 18h AH=00h returns them in AH.
inline constexpr uint8_t kKeyEsc = 0x00;
inline constexpr uint8_t kKeyBackspace = 0x0E;
inline constexpr uint8_t kKeyTab = 0x0F;
inline constexpr uint8_t kKeyReturn = 0x1C;
inline constexpr uint8_t kKeySpace = 0x34;
inline constexpr uint8_t kKeyRollUp = 0x36;
inline constexpr uint8_t kKeyRollDown = 0x37;
inline constexpr uint8_t kKeyIns = 0x38;
inline constexpr uint8_t kKeyDel = 0x39;
inline constexpr uint8_t kKeyUp = 0x3A;
inline constexpr uint8_t kKeyLeft = 0x3B;
inline constexpr uint8_t kKeyRight = 0x3C;
inline constexpr uint8_t kKeyDown = 0x3D;
inline constexpr uint8_t kKeyHomeClr = 0x3E;
inline constexpr uint8_t kKeyHelp = 0x3F;
inline constexpr uint8_t kKeyPad8 = 0x43;
inline constexpr uint8_t kKeyPad4 = 0x46;
inline constexpr uint8_t kKeyPad6 = 0x48;
inline constexpr uint8_t kKeyPad2 = 0x4B;
inline constexpr uint8_t kKeyF1 = 0x62;

// Character codes (AL) the program reacts to: ASCII on the PC-98 keyboard.
inline constexpr uint8_t kCharReturn = 0x0D;
inline constexpr uint8_t kCharEsc = 0x1B;
inline constexpr uint8_t kCharSpace = 0x20;
inline constexpr uint8_t kCharSlash = 0x2F;
inline constexpr uint8_t kCharTwo = 0x32;
inline constexpr uint8_t kCharEight = 0x38;

// Text screen: 80 columns, 25 rows; 24 while the function-key line is shown.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

// Conventional memory: 640 KB below the text and graphics memory.
inline constexpr uint32_t kConventionalBytes = 0xA0000;

}  // namespace pc98
