// The key script of ZEDEZO_KEYS: keys separated by blanks, each a single
// printable character (that key on the main keyboard), a key name (RET, ESC,
// UP, KP5, F1, ...) or c=HH,k=HH for any character code and key code pair.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host_port.h"

namespace host {

struct KeyScript {
  std::vector<platform::KeyPress> keys;
  std::string error;  // empty when the whole script was understood

  bool Ok() const { return error.empty(); }
};

// Reads the whole script; on the first word it does not understand it stops
// and names that word in error.
KeyScript ParseKeyScript(std::string_view script);

}  // namespace host
