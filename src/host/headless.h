// The headless front-end (ZEDEZO_DISPLAY=none): no screen, a virtual clock
// unless a real one is asked for, the scripted keys and then ESC, snapshots
// and the transcript on standard output as it comes.
#pragma once

#include <chrono>

#include "front_end.h"
#include "front_end_clock.h"

namespace host {

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(HostSession& session);

  double Now() const override;
  void WaitUntil(double ms) override;
  void ScreenChanging() override;
  platform::KeyPress WaitKey(platform::Machine& machine) override;
  void StandardOutput(std::string_view dosBytes) override;
  void Ending(platform::Machine& machine, int status) override;

 private:
  FrontEndClock clock_;
  int escapesAfterScript_ = 0;
};

}  // namespace host
