#include "headless.h"

#include <cstdio>
#include <cstdlib>

#include "pc98_facts.h"

namespace host {
namespace {

// A program that keeps waiting for keys after the script has run out would
// take ESC for ever; past this many the run is stopped as a host error.
constexpr int kMostEscapesAfterScript = 1000;
constexpr platform::KeyPress kEscape{0x1B, pc98::kKeyEsc};

}  // namespace

HeadlessFrontEnd::HeadlessFrontEnd(HostSession& session)
    : FrontEnd(session), clock_(session.Settings().clock != ClockChoice::kReal) {}

double HeadlessFrontEnd::Now() const { return clock_.Now(); }

// Nothing shows headless but the palette (in the trace), the snapshots and
// the transcript: the clock runs ahead through the waits and catches up
// before those.
void HeadlessFrontEnd::WaitUntil(double ms) {
  if (clock_.FarAhead()) clock_.CatchUp();
  clock_.RunTo(ms);
}

void HeadlessFrontEnd::ScreenChanging() { clock_.CatchUp(); }

platform::KeyPress HeadlessFrontEnd::WaitKey(platform::Machine& machine) {
  clock_.CatchUp();
  session_.Snapshot(machine, Now());
  if (const std::optional<platform::KeyPress> key = session_.NextScriptedKey()) return *key;
  if (++escapesAfterScript_ > kMostEscapesAfterScript) {
    session_.FlushTranscript();
    std::fprintf(stderr, "zedezo: the program still waits for keys after %d ESC past the end of ZEDEZO_KEYS; stopped\n",
                 kMostEscapesAfterScript);
    std::fflush(nullptr);
    std::_Exit(2);
  }
  return kEscape;
}

void HeadlessFrontEnd::StandardOutput(std::string_view dosBytes) {
  clock_.CatchUp();
  session_.StandardOutput(dosBytes, true);
}

void HeadlessFrontEnd::Ending(platform::Machine& machine, int) {
  clock_.CatchUp();
  session_.Snapshot(machine, Now());
  session_.FlushTranscript();
}

}  // namespace host
