/*
 * Drives the emulated machine through its ports and the service calls a program would use, then
 * checks device state, the host's clock and the trace. The service functions take no machine
 * argument and act on the installed one, so a test needs a TestMachine, or an Installed guard
 * around a machine of its own, before it calls them. Time belongs to the host and moves when
 * something waits, which lets the retrace and delay tests name exact moments. The trace records
 * selected events with the time they happened, so it also shows order and what is left out.
 */
#include "machine.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc98_services.h"
#include "platform_probe.h"
#include "test_host.h"

namespace {

using testing_host::StatusOf;
using testing_host::TestMachine;

// ---- graphic charger and planes ----

TEST(GraphicCharger, TileWriteGivesEachPlaneItsByte) {
  TestMachine test;
  platform::GraphicsHardware& graphics = test.machine().graphics;
  // Turns the charger on in mode 80h. From here one store spreads the four tile registers over the
  // four planes.
  BeginTileWrite();
  WriteTileByte(1234, 0x11, 0x22, 0x33, 0x44);
  // 31999 is the last byte of a 640 x 400 plane: 80 bytes a line times 400 lines, less one.
  WriteTileByte(31999, 0xA1, 0xB2, 0xC3, 0xD4);
  EndTileWrite();
  const std::array<uint8_t, 4> at1234 = {0x11, 0x22, 0x33, 0x44}, at31999 = {0xA1, 0xB2, 0xC3, 0xD4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(graphics.planes[k][1234], at1234[k]) << "plane " << k;
    EXPECT_EQ(graphics.planes[k][31999], at31999[k]) << "plane " << k;
    EXPECT_EQ(graphics.planes[k][1235], 0) << "plane " << k << ": neighbour untouched";
  }
  // With the charger off a store reaches only the plane its segment addresses.
  test.machine().StoreGraphics(pc98::kSegmentPlane2, 1234, 0x5A);
  EXPECT_EQ(graphics.planes[2][1234], 0x5A);
  // Plane 0 still holds its byte from the tile write, so the plain store did not spread.
  EXPECT_EQ(graphics.planes[0][1234], 0x11);
}

TEST(GraphicCharger, OffsetIsTakenModulo32K) {
  struct Case {
    uint16_t offset;
    // The offset with its top bit dropped: 8005h lands on 5, FFFFh on 7FFFh.
    uint32_t lands;
  } cases[] = {{0x8000, 0}, {0x8005, 5}, {0xFFFF, 0x7FFF}, {0x7FFF, 0x7FFF}};
  for (const Case& c : cases) {
    // A fresh machine for each row, since two rows land on 7FFFh and the second could otherwise
    // pass on the first one's bytes.
    TestMachine test;
    BeginTileWrite();
    WriteTileByte(c.offset, 1, 2, 3, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(test.machine().graphics.planes[k][c.lands], k + 1) << "offset " << c.offset << " plane " << k;
    }
  }
}

TEST(GraphicCharger, DisabledPlanesKeepTheirBytes) {
  struct Case {
    // Bit 7 turns the charger on, and a set bit k among the low four shuts plane k off: 85h ends
    // in 0101 and so protects planes 0 and 2.
    uint8_t mode;
    // A plane that is shut off still uses up its tile value. With 81h plane 1 receives 2, not the
    // 1 meant for plane 0.
    std::array<uint8_t, 4> want;  // planes 0-3 after a tile write of 1, 2, 3, 4 over 0EEh
  } cases[] = {
      {0x80, {1, 2, 3, 4}},
      {0x81, {0xEE, 2, 3, 4}},
      {0x85, {0xEE, 2, 0xEE, 4}},
      {0x8A, {1, 0xEE, 3, 0xEE}},
      {0x8F, {0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    TestMachine test;
    platform::Machine& machine = test.machine();
    for (auto& plane : machine.graphics.planes) plane[7] = 0xEE;
    // Written to the port directly because BeginTileWrite selects 80h, with every plane enabled.
    machine.Out(pc98::kPortGrcgMode, c.mode);
    WriteTileByte(7, 1, 2, 3, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(machine.graphics.planes[k][7], c.want[k]) << "mode " << std::hex << int{c.mode} << " plane " << k;
    }
  }
}

TEST(GraphicCharger, ModeWriteRestartsTheTileCycle) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  machine.Out(pc98::kPortGrcgTile, 0x99);
  // Two tile writes leave the cycle at plane 2. If the mode write did not restart it, the values
  // 1, 2, 3, 4 would go to planes 2, 3, 0, 1 and plane 0 would end up with 3.
  machine.Out(pc98::kPortGrcgTile, 0x98);
  BeginTileWrite();
  WriteTileByte(0, 1, 2, 3, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(machine.graphics.planes[k][0], k + 1) << "plane " << k;
}

TEST(GraphicCharger, ModeWritesAreTraced) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  BeginTileWrite();
  WriteTileByte(0, 1, 2, 3, 4);
  EndTileWrite();
  const std::vector<std::string> lines = trace.Lines();
  // An ASSERT, because the lines below index the vector and must not run with fewer than two
  // entries.
  ASSERT_EQ(lines.size(), 2u) << "tile registers and stores are not traced";
  EXPECT_EQ(lines[0], R"({"t":0,"ev":"grcg","mode":"80"})");
  EXPECT_EQ(lines[1], R"({"t":0,"ev":"grcg","mode":"00"})");
}

// ---- analog palette ----

TEST(AnalogPalette, WriteSetsAllRegistersFromTheHighNibbles) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  uint8_t palette[48];
  // Runs from 3 to 238, so nothing wraps, and the low nibbles vary to show that they are dropped.
  for (int i = 0; i < 48; ++i) palette[i] = static_cast<uint8_t>(i * 5 + 3);
  WriteAnalogPalette(palette);
  std::string digits;
  for (int colour = 0; colour < 16; ++colour) {
    for (int part = 0; part < 3; ++part) {
      const uint8_t level = machine.graphics.palette[colour][part];
      EXPECT_EQ(level, palette[colour * 3 + part] >> 4) << "colour " << colour << " part " << part;
      digits.push_back("0123456789ABCDEF"[level]);
    }
  }
  const std::vector<std::string> lines = trace.Lines();
  // The 48 levels go out singly, but the event is written only at the blue of colour 15, which a
  // full write reaches last.
  ASSERT_EQ(lines.size(), 1u) << "one palette event for a full write";
  EXPECT_EQ(lines[0], R"({"t":0,"ev":"palette","regs":")" + digits + "\"}");
  EXPECT_EQ(digits.substr(0, 6), "000111") << "3, 8, 13 then 18, 23, 28";
}

TEST(AnalogPalette, PortSequenceAndTraceLine) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  // Colour 15 gets green and red first and its blue only at the end, with colour 3 in between, to
  // show that its blue is what triggers the event.
  machine.Out(pc98::kPortPaletteIndex, 15);
  machine.Out(pc98::kPortPaletteGreen, 0x0A);
  machine.Out(pc98::kPortPaletteRed, 0x0B);
  machine.Out(pc98::kPortPaletteIndex, 3);
  machine.Out(pc98::kPortPaletteBlue, 0x1C);  // only the low four bits are a level
  EXPECT_TRUE(trace.Lines().empty()) << "no event before the blue of colour 15";
  machine.Out(pc98::kPortPaletteIndex, 0x1F);  // the index is four bits as well
  machine.Out(pc98::kPortPaletteBlue, 0x0D);
  // 1Ch was written; the upper nibble is ignored and 0Ch remains.
  EXPECT_EQ(machine.graphics.palette[3][2], 0x0C);
  EXPECT_EQ(machine.graphics.palette[15][0], 0x0A);
  EXPECT_EQ(machine.graphics.palette[15][1], 0x0B);
  EXPECT_EQ(machine.graphics.palette[15][2], 0x0D);
  // Three digits a colour: nine for colours 0 to 2, 00C for colour 3, 33 zeros for colours 4 to 14
  // and ABD for colour 15, 48 in all.
  const std::string regs = "000000000" "00C" + std::string(33, '0') + "ABD";
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{R"({"t":0,"ev":"palette","regs":")" + regs + "\"}"});
}

TEST(AnalogPalette, AnalogModeIsSetAndTraced) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  EXPECT_FALSE(machine.graphics.analogMode);
  EnableAnalogMode();
  EXPECT_TRUE(machine.graphics.analogMode);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{R"({"t":0,"ev":"analog"})"});
}

// ---- display controller status and time ----

// The end of the first retrace at or after ms: frames of kFrameMs, each
// ending in kRetraceMs of retrace.
double RetraceEndAfter(double ms) {
  // A moment exactly on a frame end gives that same end, so callers add a little to get the next
  // one. With frames of about 17.724 ms, 20 gives 35.448.
  double frameEnd = pc98::kFrameMs;
  while (frameEnd < ms) frameEnd += pc98::kFrameMs;
  return frameEnd;
}

TEST(VerticalRetrace, BitFollowsTheFrameClock) {
  // The retrace is the last part of a frame, so the bit is clear at time 0 and goes clear again as
  // the next frame begins.
  const double retraceStart = pc98::kFrameMs - pc98::kRetraceMs;
  struct Case {
    double ms;
    bool retrace;
  } cases[] = {
      {0, false},
      {retraceStart - 0.01, false},
      {retraceStart + 0.01, true},
      {pc98::kFrameMs - 0.01, true},
      {pc98::kFrameMs + 0.01, false},
      {100 * pc98::kFrameMs - 0.5, true},
      {100 * pc98::kFrameMs + 0.5, false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Machine::InRetrace(c.ms), c.retrace) << "at " << c.ms << " ms";
  EXPECT_NEAR(pc98::kFrameMs, 17.724, 0.001);
}

TEST(VerticalRetrace, WaitReturnsJustAfterTheRetraceEnds) {
  const double retraceStart = pc98::kFrameMs - pc98::kRetraceMs;
  // Covers a start in the display part, on both sides of the retrace's beginning, inside it,
  // exactly on a frame end, and more than an hour in, where rounding errors in the frame count
  // would have grown.
  const double starts[] = {0, 5, retraceStart - 1e-9, retraceStart, retraceStart + 0.5, pc98::kFrameMs,
                           1000.25, 3600005.0};
  for (const double start : starts) {
    TestMachine test;
    test.host.WaitUntil(start);
    WaitVerticalRetrace();
    // The small addition counts a start exactly on a frame end as part of the new frame, so that
    // wait must last a whole frame instead of returning at once.
    const double want = RetraceEndAfter(start + 1e-7);
    EXPECT_NEAR(test.host.Now(), want, 1e-3) << "from " << start << " ms";
    // The clock must stand past the edge, not on it, or a caller could still find the bit set.
    EXPECT_FALSE(platform::Machine::InRetrace(test.host.Now())) << "from " << start << " ms";
    // The next wait takes exactly one frame.
    WaitVerticalRetrace();
    EXPECT_NEAR(test.host.Now(), want + pc98::kFrameMs, 1e-3) << "second wait from " << start << " ms";
  }
}

TEST(VerticalRetrace, EveryStatusReadLetsTimePassOrEndsARetrace) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  probe::TraceFile trace(machine);
  // Counts the reads that found the retrace bit set.
  int sawSet = 0;
  for (int read = 0; read < 300; ++read) {
    const double before = test.host.Now();
    const bool set = machine.In(pc98::kPortGdcGraphicsStatus) & pc98::kGdcStatusVsync;
    sawSet += set;
    // A read either moves the clock or is the read that sees a retrace end.
    if (test.host.Now() == before) {
      // A read that leaves the clock alone must report the bit clear. If it could stay set while
      // time stood still, a loop waiting for it to clear would never end.
      EXPECT_FALSE(set) << "read " << read;
    }
  }
  // 300 reads must pass through more than 90 retraces, so a polling loop needs only about three
  // reads a frame.
  EXPECT_GT(sawSet, 90);
  EXPECT_GT(test.host.Now(), 90 * pc98::kFrameMs);
  const std::vector<std::string> vsyncs = trace.Events("vsync");
  // Also shows that a retrace is reported set by one read only, since the number of set reads
  // equals the number of events.
  EXPECT_EQ(static_cast<int>(vsyncs.size()), sawSet) << "one vsync event for each retrace seen ending";
}

TEST(VerticalRetrace, VsyncIsTracedWhenTheWaitReturns) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  WaitVerticalRetrace();
  WaitVerticalRetrace();
  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The event carries the time at which the wait returned, one frame after the start, rounded to
  // thousandths of a millisecond.
  EXPECT_EQ(lines[0], R"({"t":17.724,"ev":"vsync"})");
  EXPECT_EQ(lines[1], R"({"t":35.448,"ev":"vsync"})");
}

// A host whose sleeps wake a fixed time after the moment asked for, as a
// real clock on a loaded machine does. A wait that never sees its retrace
// would sleep on for ever: past an hour of emulated time the host gives up.
class LateHost : public testing_host::TestHost {
 public:
  explicit LateHost(double lateMs) : lateMs_(lateMs) {}
  // Replaces the base class's clock, since the lateness has to show in the time the machine reads.
  double Now() const override { return now_; }
  void WaitUntil(double ms) override {
    // The exception turns an endless wait into a failed ASSERT_NO_THROW instead of a hanging test
    // run.
    if (ms > kGiveUpMs) throw std::runtime_error("the wait never ended");
    // Only a moment still ahead moves the clock, and then by the lateness as well. With lateMs 5,
    // waiting from 0 until 10 wakes at 15; a wait for a moment already past returns with no delay.
    if (ms > now_) now_ = ms + lateMs_;
  }

 private:
  static constexpr double kGiveUpMs = 3600e3;
  double lateMs_;
  double now_ = 0;
};

// Installs a machine for the lifetime of the object.
class Installed {
 public:
  // The old pointer is saved in the initialiser list, before the body overwrites the global.
  explicit Installed(platform::Machine& machine) : previous_(platform::gMachine) { platform::InstallMachine(&machine); }
  // Runs even when an ASSERT leaves the test early, so the global never keeps pointing at a
  // destroyed machine.
  ~Installed() { platform::InstallMachine(previous_); }

 private:
  // Not owned, only put back.
  platform::Machine* previous_;
};

TEST(VerticalRetrace, LateWakeUpsStillSeeTheRetraceTheyWaitedFor) {
  const double retraceStart = pc98::kFrameMs - pc98::kRetraceMs;
  // Later than the retrace is long, up to nearly a frame.
  const double latenesses[] = {0, 0.3, pc98::kRetraceMs + 0.1, 5, 12, pc98::kFrameMs - 0.5};
  const double starts[] = {0, 5, retraceStart + 0.5, 1000.25};
  for (const double late : latenesses) {
    for (const double start : starts) {
      LateHost host(late);
      platform::Machine machine(host);
      // Must have a name, as a temporary would uninstall the machine at the end of the statement.
      // Declared after the machine, it is also destroyed before it.
      const Installed installed(machine);
      probe::TraceFile trace(machine);
      // The host adds the lateness back, so the clock lands on start. Where start is not greater
      // than late the clock does not move, and the row begins at 0.
      host.WaitUntil(start - late);
      // The second and third waits begin wherever the late wake-up before them ended, which adds
      // starting points not listed above.
      for (int wait = 0; wait < 3; ++wait) {
        const double from = host.Now();
        ASSERT_NO_THROW(WaitVerticalRetrace()) << "late " << late << " from " << from;
        // The wait ends at the first wake-up past the end of the retrace
        // after it began (a retrace already under way counts).
        const double edge = RetraceEndAfter(from + 1e-7);
        EXPECT_GE(host.Now(), edge) << "late " << late << " from " << from;
        // One lateness past the edge is the limit. From 0 with 5 ms late, the wait must end
        // between 17.724 and about 22.725; a skipped retrace would end it a frame later.
        EXPECT_LE(host.Now(), edge + late + 1e-3) << "late " << late << " from " << from;
      }
      // One event for each of the three waits, even when a sleep overshot the retrace.
      EXPECT_EQ(trace.Events("vsync").size(), 3u) << "late " << late << " start " << start;
    }
  }
}

TEST(VerticalRetrace, ADelayEndsARunOfStatusReads) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  // The first read sees the display and lets time run to the retrace.
  EXPECT_FALSE(machine.In(pc98::kPortGdcGraphicsStatus) & pc98::kGdcStatusVsync);
  // The read above answered for the moment it was made, then moved the clock into the retrace for
  // the next read to find.
  EXPECT_TRUE(platform::Machine::InRetrace(test.host.Now()));
  // After a delay past that retrace, a read sees the bit of its own moment.
  Delay(5);
  // Makes sure that the 5 ms outlasted the retrace; otherwise the check below would prove nothing.
  ASSERT_FALSE(platform::Machine::InRetrace(test.host.Now()));
  // If the run of reads were still open, this one would report the retrace the first read ran up
  // to, and the bit would be set.
  EXPECT_FALSE(machine.In(pc98::kPortGdcGraphicsStatus) & pc98::kGdcStatusVsync);
}

TEST(Delay, WaitsTheTimeAndIsTraced) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  test.host.WaitUntil(10);
  Delay(150);
  // Exact comparison is fine here, as whole numbers this small have exact double values.
  EXPECT_EQ(test.host.Now(), 160);
  // The event is stamped with the start of the delay, 10, not its end at 160.
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{R"({"t":10,"ev":"delay","ms":150})"});
}

// ---- CRT and keyboard BIOS ----

TEST(Bios, Int18SetsTheDisplayFlags) {
  TestMachine test;
  platform::Machine& machine = test.machine();
  struct Case {
    // The mode setters take an argument, so they are wrapped in lambdas, which convert to this
    // pointer type because they capture nothing.
    void (*call)();
    const char* name;
    bool textShown, graphicsShown, lines200;
  } cases[] = {
      {GraphicsDisplayStart, "graphics on", true, true, false},
      {TextDisplayStop, "text off", false, true, false},
      {[] { SetGraphicsMode(pc98::kGraphicsMode200); }, "200 lines", false, true, true},
      {GraphicsDisplayStop, "graphics off", false, false, true},
      {[] { SetGraphicsMode(pc98::kGraphicsMode400); }, "400 lines", false, false, false},
      {TextDisplayStart, "text on", true, false, false},
  };
  // The rows run on one machine and build on each other, so their order matters. A row sets the
  // flag it names and must leave the other two as the row before left them.
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(machine.text.shown, c.textShown) << c.name;
    EXPECT_EQ(machine.graphics.graphicsShown, c.graphicsShown) << c.name;
    EXPECT_EQ(machine.graphics.lines200, c.lines200) << c.name;
  }
}

TEST(Bios, CallsAreTracedWithTheirRegisters) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  TextDisplayStart();
  TextDisplayStop();
  GraphicsDisplayStart();
  GraphicsDisplayStop();
  // Only the mode call has a second register to report, so its line alone carries ch.
  SetGraphicsMode(0x80);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                               R"({"t":0,"ev":"bios","ah":"0C"})",
                               R"({"t":0,"ev":"bios","ah":"0D"})",
                               R"({"t":0,"ev":"bios","ah":"40"})",
                               R"({"t":0,"ev":"bios","ah":"41"})",
                               R"({"t":0,"ev":"bios","ah":"42","ch":"80"})",
                           }));
}

TEST(Bios, KeyReadGivesCharacterAndKeyCode) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  test.host.QueueKey(0x0D, pc98::kKeyReturn);
  // This key has no character and reports 0, so only its key code identifies it.
  test.host.QueueKey(0x00, pc98::kKeyHomeClr);
  const platform::KeyPress first = GetKey();
  const platform::KeyPress second = GetKey();
  EXPECT_EQ(first.character, 0x0D);
  EXPECT_EQ(first.code, pc98::kKeyReturn);
  EXPECT_EQ(second.character, 0x00);
  EXPECT_EQ(second.code, pc98::kKeyHomeClr);
  // Counts one wait for each GetKey, which shows that the second key was not taken by the first
  // call.
  EXPECT_EQ(test.host.KeysWaitedFor(), 2);
  EXPECT_EQ(trace.Lines(), (std::vector<std::string>{
                               R"({"t":0,"ev":"key","chr":"0D","code":"1C"})",
                               R"({"t":0,"ev":"key","chr":"00","code":"3E"})",
                           }));
}

// ---- exit ----

TEST(MachineExit, TracesAndHandsTheStatusToTheHost) {
  TestMachine test;
  probe::TraceFile trace(test.machine());
  test.host.WaitUntil(42.5);
  // StatusOf catches the end of the program and gives back its status, so the test can go on to
  // read the trace.
  EXPECT_EQ(StatusOf([&] { test.machine().Exit(3); }), 3);
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{R"({"t":42.5,"ev":"exit","status":3})"});
}

}  // namespace
