// When a front-end shows the machine's screen again. The text layer's blink
// and cursor move on every 24th frame; between those steps the picture of
// a machine that waits does not change, so a waiting front-end wakes once a
// step. While the program runs, a retrace wait passes twice a frame, and
// the screen is shown once per frame so that each step of a fade is seen.
#pragma once

#include <cstdint>

#include "pc98_facts.h"

namespace host {

inline constexpr int kFramesPerBlinkStep = 24;
inline constexpr double kBlinkStepMs = kFramesPerBlinkStep * pc98::kFrameMs;

// The blink step an emulated moment falls in, and the moment the next one
// begins.
inline int64_t BlinkStep(double ms) { return static_cast<int64_t>(ms / kBlinkStepMs); }
inline double NextBlinkStepAt(double ms) { return (static_cast<double>(BlinkStep(ms)) + 1) * kBlinkStepMs; }

// The moment of the last present, and what has moved on since.
class PresentPace {
 public:
  // The screen was shown as it stands at emulated moment now.
  void Presented(double now) {
    lastAt_ = now;
    lastBlinkStep_ = BlinkStep(now);
  }
  // The blink has moved on since the last present (always before the first).
  bool BlinkMoved(double now) const { return BlinkStep(now) != lastBlinkStep_; }
  // Half a frame has passed since the last present.
  bool FrameDue(double now) const { return now - lastAt_ >= pc98::kFrameMs / 2; }

 private:
  double lastAt_ = -pc98::kFrameMs;
  int64_t lastBlinkStep_ = -1;
};

}  // namespace host
