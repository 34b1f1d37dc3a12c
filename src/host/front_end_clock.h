// The time a front-end gives the machine: real milliseconds since the
// front-end started, or a virtual clock that every wait moves forward at once.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace host {

class FrontEndClock {
 public:
  explicit FrontEndClock(bool isVirtual) : virtual_(isVirtual), start_(std::chrono::steady_clock::now()) {}

  bool IsVirtual() const { return virtual_; }
  double Now() const { return virtual_ ? virtualNow_ : RealNow(); }
  // Real milliseconds since the start, whatever the clock is.
  double RealNow() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  }
  // The real moment at which Now() reaches ms.
  std::chrono::steady_clock::time_point RealMomentOf(double ms) const {
    return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
  }
  // Sleeps until the real moment at which Now() reaches ms: one timed sleep
  // of the kernel's, which wakes within microseconds of it on an idle
  // machine, without a polling loop.
  void SleepUntil(double ms) const { std::this_thread::sleep_until(RealMomentOf(ms)); }
  // A virtual clock jumps to ms (never back); a real one is left alone.
  void JumpTo(double ms) {
    if (virtual_) virtualNow_ = std::max(virtualNow_, ms);
  }

 private:
  const bool virtual_;
  const std::chrono::steady_clock::time_point start_;
  double virtualNow_ = 0;
};

}  // namespace host
