// How often a front-end passes the bell on: one beep at most in each
// kBellGapMs of real time, so a run of BEL bytes (a file typed to the
// console) gives a few beeps a second, never a roar.
#pragma once

#include <optional>

namespace host {

inline constexpr double kBellGapMs = 250;

class BellPace {
 public:
  // True when a beep at this real moment (milliseconds) may sound.
  bool Allows(double realMs) {
    if (last_ && realMs - *last_ < kBellGapMs) return false;
    last_ = realMs;
    return true;
  }

 private:
  std::optional<double> last_;
};

}  // namespace host
