// The time a front-end gives the machine: real milliseconds since the
// front-end started, or a virtual clock that every wait moves forward at once.
//
// A real clock lets the emulated time run ahead of real time between the
// moments a person can observe (a palette write, a present, a key read), as
// an emulator syncs on its output: a wait only moves the emulated time on
// (RunTo), and the front-end sleeps to that time (CatchUp) before it shows
// or reads anything. A fade step then costs one sleep to an absolute
// deadline, whatever number of waits the program makes in it, so a loaded
// machine makes it late by one late wake-up at most, and the lateness of one
// step does not carry into the next one's deadline beyond that wake-up.
#pragma once

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace host {

class FrontEndClock {
 public:
  explicit FrontEndClock(bool isVirtual) : virtual_(isVirtual), start_(std::chrono::steady_clock::now()) {}

  bool IsVirtual() const { return virtual_; }
  // The emulated time: where the waits have run to, or real time once it has
  // passed that (the program's own work takes real time).
  double Now() const { return virtual_ ? virtualNow_ : std::max(aheadTo_, RealNow()); }
  // Real milliseconds since the start, whatever the clock is.
  double RealNow() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  // The emulated moment the waits have run to.
  double AheadTo() const { return virtual_ ? virtualNow_ : aheadTo_; }
  // Milliseconds by which the emulated time is ahead of real time (0 when
  // it is not, and always with a virtual clock).
  double Lead() const { return virtual_ ? 0 : std::max(0.0, aheadTo_ - RealNow()); }
  // Run ahead this far, a wait catches up first: a program that waits
  // without ever showing anything must not spin the host.
  bool FarAhead() const { return Lead() > kMostLeadMs; }

  // A wait to ms: a virtual clock jumps there, a real one runs ahead to it
  // without sleeping (never back).
  void RunTo(double ms) {
    if (virtual_) {
      virtualNow_ = std::max(virtualNow_, ms);
    } else {
      aheadTo_ = std::max(aheadTo_, ms);
    }
  }
  // A virtual clock jumps to ms (never back); a real one is left alone.
  void JumpTo(double ms) {
    if (virtual_) virtualNow_ = std::max(virtualNow_, ms);
  }
  // Sleeps until real time reaches the emulated time (nothing when it has).
  void CatchUp() const {
    if (Lead() > 0) SleepUntil(aheadTo_);
  }
  // One sleep of the kernel's to the real moment ms on the monotonic clock,
  // an absolute deadline: waking late does not move the next deadline.
  void SleepUntil(double ms) const {
    const auto moment = std::chrono::duration_cast<std::chrono::nanoseconds>(RealMomentOf(ms).time_since_epoch());
    if (moment.count() <= 0) return;
    const timespec deadline{static_cast<time_t>(moment.count() / 1000000000),
                            static_cast<long>(moment.count() % 1000000000)};
    // steady_clock is CLOCK_MONOTONIC.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }
  // The real moment at which real time reaches ms.
  std::chrono::steady_clock::time_point RealMomentOf(double ms) const {
    return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
  }

 private:
  static constexpr double kMostLeadMs = 500;

  const bool virtual_;
  const std::chrono::steady_clock::time_point start_;
  double virtualNow_ = 0;
  double aheadTo_ = 0;
};

}  // namespace host
