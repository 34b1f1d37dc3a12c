/*
 * Checks how host keyboard input is translated along three routes: a scancode with modifiers
 * through Pc98KeyForScancode, a typed character through Pc98KeyForCharacter, and a keycode with
 * modifiers through HotkeyFor for the window's own commands. Results of the first two are turned
 * into text by Describe, and Pair builds the wanted text the same way, so a key and the lack of
 * one compare as plain strings. Letters and digits typed without Control give nothing on the
 * scancode route and are wanted from the character route instead.
 */
#include "window_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc98_keyboard.h"

namespace host::window {
namespace {

// Both values are written as two hex digits, so 'a' on key 0x1D reads "c=61,k=1D". The text for an
// empty optional can never equal such a pair.
std::string Describe(std::optional<platform::KeyPress> key) {
  if (!key) return "no key";
  char text[32];
  std::snprintf(text, sizeof text, "c=%02X,k=%02X", key->character, key->code);
  return text;
}

// Going through Describe keeps the wanted text in the same format as the actual one. The character
// comes first, then the key code.
std::string Pair(uint8_t character, uint8_t code) { return Describe(platform::KeyPress{character, code}); }

// Members left out take the defaults of HostModifiers. The keypad rows rely on kPlain meaning Num
// Lock off.
constexpr HostModifiers kPlain{};
constexpr HostModifiers kShift{.shift = true};
constexpr HostModifiers kControl{.control = true};
constexpr HostModifiers kNumLock{.numLock = true};
constexpr HostModifiers kShiftNumLock{.shift = true, .numLock = true};

// Num Lock decides what a keypad digit means: KP_8 gives '8' with code 0x43 when it is on, and the
// same 00/3A as the Up key when it is off. Shift does not reverse this, so KP_8 with both still
// gives '8'. Both Enter keys give one identical pair, so the receiver cannot tell them apart.
TEST(WindowKeys, HostKeysByPosition) {
  struct Row {
    const char* what;
    SDL_Scancode scancode;
    HostModifiers modifiers;
    std::string want;
  };
  // Cursor and function keys carry character 0 and are told apart by code alone. Control turns a
  // letter into its control character, its low five bits: 'C' is 0x43 and gives 0x03, 'Q' is 0x51
  // and gives 0x11.
  const Row rows[] = {
      {"Escape", SDL_SCANCODE_ESCAPE, kPlain, Pair(0x1B, 0x00)},
      {"Return", SDL_SCANCODE_RETURN, kPlain, Pair(0x0D, 0x1C)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, kNumLock, Pair(0x0D, 0x1C)},
      {"Space", SDL_SCANCODE_SPACE, kPlain, Pair(0x20, 0x34)},
      {"Backspace", SDL_SCANCODE_BACKSPACE, kPlain, Pair(0x08, 0x0E)},
      {"Tab", SDL_SCANCODE_TAB, kPlain, Pair(0x09, 0x0F)},
      {"PageDown is ROLL UP", SDL_SCANCODE_PAGEDOWN, kPlain, Pair(0x00, 0x36)},
      {"PageUp is ROLL DOWN", SDL_SCANCODE_PAGEUP, kPlain, Pair(0x00, 0x37)},
      {"Shift+PageDown stays ROLL UP", SDL_SCANCODE_PAGEDOWN, kShift, Pair(0x00, 0x36)},
      {"Shift+PageUp stays ROLL DOWN", SDL_SCANCODE_PAGEUP, kShift, Pair(0x00, 0x37)},
      {"Insert", SDL_SCANCODE_INSERT, kPlain, Pair(0x00, 0x38)},
      {"Delete", SDL_SCANCODE_DELETE, kPlain, Pair(0x00, 0x39)},
      {"Up", SDL_SCANCODE_UP, kPlain, Pair(0x00, 0x3A)},
      {"Left", SDL_SCANCODE_LEFT, kPlain, Pair(0x00, 0x3B)},
      {"Right", SDL_SCANCODE_RIGHT, kPlain, Pair(0x00, 0x3C)},
      {"Down", SDL_SCANCODE_DOWN, kPlain, Pair(0x00, 0x3D)},
      {"Home is HOME/CLR", SDL_SCANCODE_HOME, kPlain, Pair(0x00, 0x3E)},
      {"Shift+Home is CLR on the same key", SDL_SCANCODE_HOME, kShift, Pair(0x00, 0x3E)},
      {"End is HELP", SDL_SCANCODE_END, kPlain, Pair(0x00, 0x3F)},
      {"F1", SDL_SCANCODE_F1, kPlain, Pair(0x00, 0x62)},
      {"F10", SDL_SCANCODE_F10, kPlain, Pair(0x00, 0x6B)},
      {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, kNumLock, Pair('8', 0x43)},
      {"keypad 8 with Shift and Num Lock", SDL_SCANCODE_KP_8, kShiftNumLock, Pair('8', 0x43)},
      {"keypad 4 with Num Lock", SDL_SCANCODE_KP_4, kNumLock, Pair('4', 0x46)},
      {"keypad 6 with Num Lock", SDL_SCANCODE_KP_6, kNumLock, Pair('6', 0x48)},
      {"keypad 2 with Num Lock", SDL_SCANCODE_KP_2, kNumLock, Pair('2', 0x4B)},
      {"keypad 0 with Num Lock", SDL_SCANCODE_KP_0, kNumLock, Pair('0', 0x4E)},
      {"keypad point with Num Lock", SDL_SCANCODE_KP_PERIOD, kNumLock, Pair('.', 0x50)},
      {"keypad 8 without Num Lock is Up", SDL_SCANCODE_KP_8, kPlain, Pair(0x00, 0x3A)},
      {"keypad 2 without Num Lock is Down", SDL_SCANCODE_KP_2, kPlain, Pair(0x00, 0x3D)},
      {"keypad 7 without Num Lock is HOME/CLR", SDL_SCANCODE_KP_7, kPlain, Pair(0x00, 0x3E)},
      {"keypad 3 without Num Lock is ROLL UP", SDL_SCANCODE_KP_3, kPlain, Pair(0x00, 0x36)},
      {"keypad 9 without Num Lock is ROLL DOWN", SDL_SCANCODE_KP_9, kPlain, Pair(0x00, 0x37)},
      {"keypad 0 without Num Lock is INS", SDL_SCANCODE_KP_0, kPlain, Pair(0x00, 0x38)},
      {"keypad point without Num Lock is DEL", SDL_SCANCODE_KP_PERIOD, kPlain, Pair(0x00, 0x39)},
      {"keypad 5 without Num Lock gives nothing", SDL_SCANCODE_KP_5, kPlain, "no key"},
      {"keypad minus either way", SDL_SCANCODE_KP_MINUS, kPlain, Pair('-', 0x40)},
      {"keypad divide", SDL_SCANCODE_KP_DIVIDE, kNumLock, Pair('/', 0x41)},
      {"keypad multiply", SDL_SCANCODE_KP_MULTIPLY, kPlain, Pair('*', 0x45)},
      {"keypad plus", SDL_SCANCODE_KP_PLUS, kNumLock, Pair('+', 0x49)},
      {"Control+C on the C key", SDL_SCANCODE_C, kControl, Pair(0x03, 0x2B)},
      {"Control+Q on the Q key", SDL_SCANCODE_Q, kControl, Pair(0x11, 0x10)},
      {"a letter is typed text, not a key", SDL_SCANCODE_A, kPlain, "no key"},
      {"a digit is typed text, not a key", SDL_SCANCODE_2, kShift, "no key"},
  };
  for (const Row& row : rows) {
    const std::string have = Describe(Pc98KeyForScancode(row.scancode, row.modifiers));
    EXPECT_EQ(have, row.want) << row.what << ": have " << have << ", want " << row.want;
  }
}

// The character picks the key, whatever host key produced it: '"' wants code 0x02, the key of '2',
// and '@' and '`' share 0x1A. Upper and lower case letters share a code too and differ only in the
// character.
TEST(WindowKeys, TypedCharactersTakeThePc98KeyThatCarriesThem) {
  struct Row {
    char32_t character;
    std::string want;
  };
  // Backslash and yen sign both become byte 0x5C on key 0x0D. A character without a key must give
  // no key, not a similar one such as plain e for é.
  const Row rows[] = {
      {U'2', Pair('2', 0x02)},  {U'8', Pair('8', 0x08)},  {U'/', Pair('/', 0x32)},  {U'?', Pair('?', 0x32)},
      {U'a', Pair('a', 0x1D)},  {U'A', Pair('A', 0x1D)},  {U'q', Pair('q', 0x10)},  {U'm', Pair('m', 0x2F)},
      {U'"', Pair('"', 0x02)},  {U'=', Pair('=', 0x0B)},  {U'@', Pair('@', 0x1A)},  {U'`', Pair('`', 0x1A)},
      {U'~', Pair('~', 0x0C)},  {U'+', Pair('+', 0x26)},  {U'*', Pair('*', 0x27)},  {U'_', Pair('_', 0x33)},
      {U'\\', Pair(0x5C, 0x0D)}, {U'\u00A5', Pair(0x5C, 0x0D)},  // the yen sign from a Japanese host layout
      {U' ', Pair(0x20, 0x34)},
      {U'\u00E9', "no key"},  // é: no PC-98 key has it
      {U'\u3042', "no key"},  // あ from an input method
  };
  for (const Row& row : rows) {
    const std::string have = Describe(Pc98KeyForCharacter(row.character));
    // The cast is needed because, since C++20, a narrow stream refuses char32_t; std::hex then
    // prints the number in the usual U+ form.
    EXPECT_EQ(have, row.want) << "U+" << std::hex << static_cast<uint32_t>(row.character) << ": have " << have
                              << ", want " << row.want;
  }
}

// F11 is the one row that acts without a modifier. Control+Q has an answer in two tables, 0x11
// from Pc98KeyForScancode and kClose here, so the order in which a caller asks them settles what
// the press does.
TEST(WindowKeys, HotkeysCarryAModifierAndLeaveThePlainKeysAlone) {
  constexpr HostModifiers kAlt{.alt = true};
  struct Row {
    SDL_Keycode keycode;
    HostModifiers modifiers;
    Hotkey want;
  };
  const Row rows[] = {
      {SDLK_RETURN, kAlt, Hotkey::kFullScreen}, {SDLK_F11, kPlain, Hotkey::kFullScreen},
      {SDLK_EQUALS, kAlt, Hotkey::kScaleUp},    {SDLK_KP_PLUS, kAlt, Hotkey::kScaleUp},
      {SDLK_MINUS, kAlt, Hotkey::kScaleDown},   {SDLK_s, kAlt, Hotkey::kSaveScreen},
      {SDLK_RETURN, kPlain, Hotkey::kNone},     {SDLK_s, kPlain, Hotkey::kNone},
      {SDLK_MINUS, kPlain, Hotkey::kNone},      {SDLK_s, kControl, Hotkey::kNone},
      {SDLK_q, kControl, Hotkey::kClose},       {SDLK_q, kPlain, Hotkey::kNone},
      {SDLK_q, kAlt, Hotkey::kNone},
  };
  for (const Row& row : rows) {
    // Comparing as int makes a failure print plain numbers for the Hotkey values.
    EXPECT_EQ(static_cast<int>(HotkeyFor(row.keycode, row.modifiers)), static_cast<int>(row.want))
        << SDL_GetKeyName(row.keycode) << " alt=" << row.modifiers.alt;
  }
}

}  // namespace
}  // namespace host::window
