// The emulated PC-9801 with MS-DOS: graphics, text screen and console, DOS,
// the event trace, and the host that runs it. One machine is installed at a
// time; the program's operations reach it through TheMachine().
#pragma once

#include <cstdint>
#include <optional>

#include "dos.h"
#include "graphics_hardware.h"
#include "host_port.h"
#include "pc98_facts.h"
#include "text_console.h"
#include "text_screen.h"
#include "trace.h"

namespace platform {

// The registers an int 18h call passes and returns.
struct BiosRegisters {
  uint8_t ah = 0, al = 0, ch = 0;
};

class Machine {
 public:
  explicit Machine(HostPort& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  HostPort& host;
  GraphicsHardware graphics;
  TextScreen text;
  Trace trace;
  TextConsole console;
  Dos dos;

  double Now() const { return host.Now(); }

  // Port output. The tile register is the hot one and stays inline.
  void Out(uint16_t port, uint8_t value) {
    if (port == pc98::kPortGrcgTile) {
      graphics.WriteTileRegister(value);
    } else {
      OutSlow(port, value);
    }
  }
  // Port input. A read of the GDC status (A0h) gives the retrace bit and
  // then lets emulated time run to the bit's next change, so a polling loop
  // never spins the host; the read that sees a retrace end returns at once,
  // as that is the moment a retrace wait is for. Consecutive reads see every
  // edge in turn, even when the host wakes late from the sleep to one.
  uint8_t In(uint16_t port);

  // Lets emulated time pass until ms (a delay). Ends a run of status reads:
  // the next read sees the bit as it stands then.
  void WaitUntil(double ms);

  // A CPU store into graphics memory at segment:offset (A800h, B000h, B800h,
  // E000h address the four planes).
  void StoreGraphics(uint16_t segment, uint16_t offset, uint8_t value) {
    graphics.Store(PlaneOfSegment(segment), offset, value);
  }

  // count rounds of four writes to the tile register port (7Eh), tileBytes[0][i]
  // to tileBytes[3][i], each followed by a store of value at segment:offset + i:
  // the same as those Out and StoreGraphics calls one by one, in one call.
  void TileWriteRun(uint16_t segment, uint16_t offset, uint16_t count, const uint8_t* const tileBytes[4],
                    uint8_t value) {
    graphics.TileWriteRun(PlaneOfSegment(segment), offset, count, tileBytes, value);
  }

  // CRT and keyboard BIOS. AH=00h waits for a key (AH key code, AL character).
  void Int18(BiosRegisters& registers);

  // How many keys the keyboard BIOS has given the program so far.
  uint64_t KeyReads() const { return keyReads_; }

  // Where the retrace bit of the GDC status stands at emulated time ms.
  static bool InRetrace(double ms);

  // The beeper: a short tone, as BEL on the console sounds it.
  void Beep();

  [[noreturn]] void Exit(int status);

 private:
  void OutSlow(uint16_t port, uint8_t value);
  static int PlaneOfSegment(uint16_t segment) {
    switch (segment) {
      case pc98::kSegmentPlane1: return 1;
      case pc98::kSegmentPlane2: return 2;
      case pc98::kSegmentPlane3: return 3;
      default: return 0;
    }
  }

  // The moment a status read gives the bit of: the edge the previous read
  // slept to, when the host woke late, else now.
  double StatusMoment(double now) const;

  uint64_t keyReads_ = 0;
  bool retraceSeen_ = false;  // last status read saw the retrace bit set
  // The edge the last status read let time run to; none after any other wait.
  std::optional<double> awaitedEdge_;
};

// The installed machine. Hosts and tests install one before the program runs.
extern Machine* gMachine;
inline Machine& TheMachine() { return *gMachine; }
inline void InstallMachine(Machine* machine) { gMachine = machine; }

}  // namespace platform
