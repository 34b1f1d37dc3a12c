// The keys a front-end has read and the program has not yet taken, as the
// keyboard BIOS holds them: 16 at most; keys typed beyond that are lost, as
// on the machine.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "host_port.h"

namespace host {

class KeyBuffer {
 public:
  static constexpr size_t kSize = 16;

  // A key typed: kept when there is room.
  void Put(platform::KeyPress key) {
    if (keys_.size() < kSize) keys_.push_back(key);
  }
  // The oldest key, taken out; nothing when none is held.
  std::optional<platform::KeyPress> Take() {
    if (keys_.empty()) return std::nullopt;
    const platform::KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<platform::KeyPress> keys_;
};

}  // namespace host
