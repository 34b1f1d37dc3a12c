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

void HeadlessFrontEnd::WaitUntil(double ms) {
  if (clock_.IsVirtual()) {
    clock_.JumpTo(ms);
  } else {
    clock_.SleepUntil(ms);
  }
}

platform::KeyPress HeadlessFrontEnd::WaitKey(platform::Machine& machine) {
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

void HeadlessFrontEnd::StandardOutput(std::string_view dosBytes) { session_.StreamStandardOutput(dosBytes); }

void HeadlessFrontEnd::Ending(platform::Machine& machine, int) {
  session_.Snapshot(machine, Now());
  session_.FlushTranscript();
}

}  // namespace host
