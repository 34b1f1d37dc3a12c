// The PC-98's beeper through SDL audio: a short square tone near its 2 kHz.
// The audio device opens on the first beep; without one the bell is silent.
#pragma once

#include <SDL.h>

namespace host::window {

class Beeper {
 public:
  Beeper() = default;
  Beeper(const Beeper&) = delete;
  Beeper& operator=(const Beeper&) = delete;
  ~Beeper();

  void Sound();

 private:
  bool Open();

  SDL_AudioDeviceID device_ = 0;
  bool failed_ = false;  // no audio here: not tried again
};

}  // namespace host::window
