#include "machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

Machine* gMachine = nullptr;

namespace {

// Each frame shows its 400 lines first and spends the last 40 line times in
// vertical retrace; frame 0 starts at power-on.
constexpr double kDisplayMs = pc98::kFrameMs - pc98::kRetraceMs;

// A moment a hair past an edge, so that rounding in the frame arithmetic can
// never land a wait just short of the edge and leave the bit unchanged.
constexpr double kPastEdgeMs = 1e-6;

double FrameStart(double ms) { return std::floor(ms / pc98::kFrameMs) * pc98::kFrameMs; }

// The first moment after ms at which the retrace bit has the other value.
double NextRetraceEdge(double ms) {
  const double frameStart = FrameStart(ms);
  const double edge = Machine::InRetrace(ms) ? frameStart + pc98::kFrameMs : frameStart + kDisplayMs;
  return edge + kPastEdgeMs;
}

// The palette registers as the trace shows them: entries 0-15, each as green,
// red, blue, one hex digit a level.
std::string PaletteDigits(const GraphicsHardware& graphics) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (const auto& entry : graphics.palette) {
    for (const uint8_t level : entry) digits.push_back(kHex[level & 0x0F]);
  }
  return digits;
}

}  // namespace

Machine::Machine(HostPort& host) : host(host), console(*this), dos(*this) {}

bool Machine::InRetrace(double ms) {
  if (ms < 0) ms = 0;
  return ms - FrameStart(ms) >= kDisplayMs;
}

void Machine::OutSlow(uint16_t port, uint8_t value) {
  // A palette or colour mode write shows at once: it happens when real time
  // has reached the emulated time.
  if (port == pc98::kPortModeFlip2 || port == pc98::kPortPaletteIndex || port == pc98::kPortPaletteGreen ||
      port == pc98::kPortPaletteRed || port == pc98::kPortPaletteBlue) {
    host.ScreenChanging();
  }
  switch (port) {
    case pc98::kPortModeFlip2:
      // Mode F/F 2 takes (flip-flop number << 1) | bit; 00h and 01h are the
      // colour mode: 8 digital colours or 16 through the analog palette.
      if (value == 0x01) {
        graphics.analogMode = true;
        trace.Emit(Now(), "analog");
      } else if (value == 0x00) {
        graphics.analogMode = false;
      }
      break;
    case pc98::kPortPaletteIndex:
      graphics.paletteIndex = value & 0x0F;
      break;
    case pc98::kPortPaletteGreen:
      graphics.palette[graphics.paletteIndex][0] = value & 0x0F;
      break;
    case pc98::kPortPaletteRed:
      graphics.palette[graphics.paletteIndex][1] = value & 0x0F;
      break;
    case pc98::kPortPaletteBlue:
      graphics.palette[graphics.paletteIndex][2] = value & 0x0F;
      // Blue of colour 15 is the last write of a full palette load.
      if (graphics.paletteIndex == 15 && trace.On()) {
        trace.Emit(Now(), "palette", Trace::TextField("regs", PaletteDigits(graphics)));
      }
      break;
    case pc98::kPortGrcgMode:
      graphics.grcgMode = value;
      graphics.tileIndex = 0;
      if (trace.On()) trace.Emit(Now(), "grcg", Trace::HexField("mode", value));
      break;
    default:
      break;  // ports the program never touches
  }
}

uint8_t Machine::In(uint16_t port) {
  if (port != pc98::kPortGdcGraphicsStatus) return 0xFF;  // nothing answers: the bus floats high
  const double now = Now();
  const double at = StatusMoment(now);
  const bool retrace = InRetrace(at);
  const bool retraceEnded = retraceSeen_ && !retrace;
  retraceSeen_ = retrace;
  awaitedEdge_.reset();
  if (retraceEnded) {
    // This read is the one a retrace wait returns on: time moves on from here.
    trace.Emit(now, "vsync");
  } else {
    // A polling loop would spin the host until the bit changes; let the
    // emulated time run to that change instead.
    awaitedEdge_ = NextRetraceEdge(at);
    host.WaitUntil(*awaitedEdge_);
  }
  return retrace ? pc98::kGdcStatusVsync : 0x00;
}

double Machine::StatusMoment(double now) const {
  // A host that sleeps to an edge may wake after the bit has changed again
  // (a retrace lasts 1.6 ms): reading at the edge it slept to, the program
  // still sees that change, and each later read the next edge, until the
  // reads have caught up with the clock. Past a frame the read takes the
  // present moment, so status time never lags far behind.
  if (awaitedEdge_ && now - *awaitedEdge_ < pc98::kFrameMs) return std::min(now, *awaitedEdge_);
  return now;
}

void Machine::WaitUntil(double ms) {
  awaitedEdge_.reset();
  host.WaitUntil(ms);
}

void Machine::Int18(BiosRegisters& registers) {
  if (registers.ah == pc98::kBiosKeyRead) {
    awaitedEdge_.reset();
    const KeyPress key = host.WaitKey(*this);
    ++keyReads_;
    registers.al = key.character;
    registers.ah = key.code;
    if (trace.On()) trace.Emit(Now(), "key", Trace::HexField("chr", key.character) + Trace::HexField("code", key.code));
    return;
  }
  if (trace.On()) {
    std::string fields = Trace::HexField("ah", registers.ah);
    if (registers.ah == pc98::kBiosGraphicsMode) fields += Trace::HexField("ch", registers.ch);
    trace.Emit(Now(), "bios", fields);
  }
  switch (registers.ah) {
    case pc98::kBiosTextStart: text.shown = true; break;
    case pc98::kBiosTextStop: text.shown = false; break;
    case pc98::kBiosGraphicsStart: graphics.graphicsShown = true; break;
    case pc98::kBiosGraphicsStop: graphics.graphicsShown = false; break;
    case pc98::kBiosGraphicsMode:
      // CH bits 7-6: 11b the full 400 lines; the other values are 200-line modes.
      graphics.lines200 = (registers.ch & pc98::kGraphicsMode400) != pc98::kGraphicsMode400;
      break;
    default:
      break;  // other BIOS functions leave the modelled state alone
  }
}

void Machine::Beep() {
  trace.Emit(Now(), "beep");
  host.Beep();
}

void Machine::Exit(int status) {
  if (trace.On()) trace.Emit(Now(), "exit", Trace::NumberField("status", status));
  trace.Flush();
  host.Ending(*this, status);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace platform
