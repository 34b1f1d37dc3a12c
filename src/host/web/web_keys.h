// The PC-98 keyboard as the page gives it, after the window's table: keys
// without a character (cursor, roll, edit and function keys, and the keypad)
// by their physical position (KeyboardEvent.code); characters by what the
// host's layout types (KeyboardEvent.key), each with the key code of the
// PC-98 key that carries it.
#pragma once

#include <optional>
#include <string_view>

#include "host_port.h"

namespace host::web {

// The PC-98 key for a browser key event, or nothing when the key has no
// PC-98 counterpart (a modifier alone, a dead key, an input method's
// composition).
std::optional<platform::KeyPress> Pc98KeyForEvent(std::string_view code, std::string_view key);

}  // namespace host::web
