// The main keyboard of the PC-9801 (JIS layout) as both interactive
// front-ends type on it: which key carries each character.
#pragma once

#include <cstdint>
#include <optional>

#include "host_port.h"

namespace host {

// The PC-98 key that types this Unicode character: its character code and
// the key code of the key that carries it (shifted or not); nothing when no
// key of the PC-98 keyboard has the character.
std::optional<platform::KeyPress> Pc98KeyForCharacter(char32_t codepoint);

// A key of the PC-98 keypad by the character on it ('0'-'9', '-', '/', '*',
// '+', '=', ',', '.'): that character and the keypad key's code.
std::optional<platform::KeyPress> Pc98KeypadKey(char character);

// Control with a letter (either case): the control character 01h-1Ah on the
// letter's key; nothing for anything but a letter.
std::optional<platform::KeyPress> Pc98KeyForControlLetter(char letter);

}  // namespace host
