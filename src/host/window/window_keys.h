// The PC-98 keyboard as the window gives it. Keys without a character (the
// cursor, roll, edit and function keys, and the keypad, whose meaning follows
// Num Lock) are read by their physical position (SDL scancode); characters
// come from the host's text input, so a host keyboard of any layout types
// what its keycaps show, and each character gets the key code of the PC-98
// key that carries it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host_port.h"

namespace host::window {

// The state of the host's modifiers that the table reads.
struct HostModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool numLock = false;
};

HostModifiers ModifiersOf(uint16_t sdlKeymod);

// The PC-98 key for a host key read by position, or nothing when the key
// gives a character through text input (or has no PC-98 counterpart).
std::optional<platform::KeyPress> Pc98KeyForScancode(SDL_Scancode scancode, HostModifiers modifiers);

// The window's own commands. Each carries a modifier (F11 aside, which the
// PC-98 keyboard does not have), so none shadows a key of the emulated
// keyboard.
enum class Hotkey { kNone, kFullScreen, kScaleUp, kScaleDown, kSaveScreen, kClose };

Hotkey HotkeyFor(SDL_Keycode keycode, HostModifiers modifiers);

}  // namespace host::window
