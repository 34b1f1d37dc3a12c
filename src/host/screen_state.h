// The parts of the machine's state that the composited screen is made of,
// kept so a front-end can tell cheaply whether anything it shows has changed
// since it last drew: comparing them costs far less than compositing.
#pragma once

#include "graphics_hardware.h"
#include "machine.h"
#include "text_screen.h"

namespace host {

class ScreenState {
 public:
  // True when the machine shows what it showed when Take last ran (blink
  // and cursor phase aside, which follow the time).
  bool Matches(const platform::Machine& machine) const;
  void Take(const platform::Machine& machine);

 private:
  bool taken_ = false;
  platform::GraphicsHardware graphics_;
  platform::TextScreen text_;
};

}  // namespace host
