// The slideshow's pace. Without key waits (the viewer's /K) pictures follow
// each other as fast as they decode, a blink each; on the machines of the
// time each took seconds to draw. A front-end for a person holds each such
// picture for a shortest time, counted from the open of its file to the
// open of the next picture's or the program's end. A key read in between
// means a person sets the pace, and nothing is held.
#pragma once

#include <algorithm>
#include <cstdint>

namespace host {

class SlideshowPace {
 public:
  explicit SlideshowPace(double shortestSeconds) : shortestMs_(shortestSeconds * 1000) {}

  // A picture opens at nowMs, the program having read keyReads keys in all:
  // how long the previous picture is still to stay first.
  double HoldBeforePicture(double nowMs, uint64_t keyReads) {
    const double hold = Hold(nowMs, keyReads);
    showing_ = true;
    shownSince_ = nowMs + hold;
    keyReadsAtShow_ = keyReads;
    return hold;
  }

  // The program ends at nowMs: how long the last picture is still to stay.
  // Once only: an end that comes during the hold (the window closed) is
  // not held again.
  double HoldBeforeEnd(double nowMs, uint64_t keyReads) {
    const double hold = Hold(nowMs, keyReads);
    showing_ = false;
    return hold;
  }

 private:
  double Hold(double nowMs, uint64_t keyReads) const {
    if (!showing_ || keyReads != keyReadsAtShow_ || shortestMs_ <= 0) return 0;
    return std::max(0.0, shownSince_ + shortestMs_ - nowMs);
  }

  double shortestMs_;
  bool showing_ = false;    // a picture is on the screen, opened at shownSince_
  double shownSince_ = 0;
  uint64_t keyReadsAtShow_ = 0;
};

}  // namespace host
