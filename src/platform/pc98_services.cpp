/*
 * Turns plain function calls into BIOS calls and port accesses on the installed machine, so a
 * machine must be installed before any of them runs. CallBios serves the calls that return
 * nothing; GetKey keeps its own registers to read the answer from them.
 */
#include "pc98_services.h"

using platform::BiosRegisters;
using platform::Machine;
using platform::TheMachine;

namespace {

void CallBios(uint8_t ah, uint8_t ch = 0) {
  BiosRegisters registers;
  registers.ah = ah;
  registers.ch = ch;
  TheMachine().Int18(registers);
}

bool RetraceBitSet() { return TheMachine().In(pc98::kPortGdcGraphicsStatus) & pc98::kGdcStatusVsync; }

}  // namespace

platform::KeyPress GetKey() {
  BiosRegisters registers;
  registers.ah = pc98::kBiosKeyRead;
  TheMachine().Int18(registers);
  return {registers.al, registers.ah};
}

void TextDisplayStart() { CallBios(pc98::kBiosTextStart); }
void TextDisplayStop() { CallBios(pc98::kBiosTextStop); }
void GraphicsDisplayStart() { CallBios(pc98::kBiosGraphicsStart); }
void GraphicsDisplayStop() { CallBios(pc98::kBiosGraphicsStop); }
void SetGraphicsMode(uint8_t ch) { CallBios(pc98::kBiosGraphicsMode, ch); }

void EnableAnalogMode() { TheMachine().Out(pc98::kPortModeFlip2, 0x01); }

void WriteAnalogPalette(const uint8_t* greenRedBlue) {
  Machine& machine = TheMachine();
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const uint8_t* entry = greenRedBlue + colour * 3;
    machine.Out(pc98::kPortPaletteIndex, colour);
    // The top four bits of each byte become the level: F0h gives 15, 0Fh gives 0.
    machine.Out(pc98::kPortPaletteGreen, entry[0] >> 4);
    machine.Out(pc98::kPortPaletteRed, entry[1] >> 4);
    machine.Out(pc98::kPortPaletteBlue, entry[2] >> 4);
  }
}

void WaitVerticalRetrace() {
  // Waiting for a set bit first means that a call made during a retrace returns at the end of that
  // one, and a call made during display at the end of the next.
  while (!RetraceBitSet()) {
  }
  while (RetraceBitSet()) {
  }
}

void Delay(unsigned milliseconds) {
  Machine& machine = TheMachine();
  if (machine.trace.On()) machine.trace.Emit(machine.Now(), "delay", platform::Trace::NumberField("ms", milliseconds));
  machine.WaitUntil(machine.Now() + milliseconds);
}
