#include "window_keys.h"

#include <array>

#include "pc98_facts.h"
#include "pc98_keyboard.h"

namespace host::window {
namespace {

struct ScancodeRow {
  SDL_Scancode scancode;
  uint8_t character;
  uint8_t code;
};

// Host keys that have a fixed PC-98 key whatever the layout. Shift does not
// change them: the program reads ROLL UP, ROLL DOWN and HOME/CLR by their key
// codes, shifted or not.
constexpr std::array kFixedKeys{
    ScancodeRow{SDL_SCANCODE_ESCAPE, 0x1B, pc98::kKeyEsc},
    ScancodeRow{SDL_SCANCODE_BACKSPACE, 0x08, pc98::kKeyBackspace},
    ScancodeRow{SDL_SCANCODE_TAB, 0x09, pc98::kKeyTab},
    ScancodeRow{SDL_SCANCODE_RETURN, 0x0D, pc98::kKeyReturn},
    ScancodeRow{SDL_SCANCODE_KP_ENTER, 0x0D, pc98::kKeyReturn},  // the PC-98 keypad has no Enter of its own
    ScancodeRow{SDL_SCANCODE_SPACE, 0x20, pc98::kKeySpace},
    ScancodeRow{SDL_SCANCODE_PAGEDOWN, 0x00, pc98::kKeyRollUp},    // the page moves up: the text goes on
    ScancodeRow{SDL_SCANCODE_PAGEUP, 0x00, pc98::kKeyRollDown},
    ScancodeRow{SDL_SCANCODE_INSERT, 0x00, pc98::kKeyIns},
    ScancodeRow{SDL_SCANCODE_DELETE, 0x00, pc98::kKeyDel},
    ScancodeRow{SDL_SCANCODE_UP, 0x00, pc98::kKeyUp},
    ScancodeRow{SDL_SCANCODE_LEFT, 0x00, pc98::kKeyLeft},
    ScancodeRow{SDL_SCANCODE_RIGHT, 0x00, pc98::kKeyRight},
    ScancodeRow{SDL_SCANCODE_DOWN, 0x00, pc98::kKeyDown},
    ScancodeRow{SDL_SCANCODE_HOME, 0x00, pc98::kKeyHomeClr},
    ScancodeRow{SDL_SCANCODE_END, 0x00, pc98::kKeyHelp},  // HELP sits where a PC keyboard has End
    ScancodeRow{SDL_SCANCODE_F1, 0x00, pc98::kKeyF1 + 0},
    ScancodeRow{SDL_SCANCODE_F2, 0x00, pc98::kKeyF1 + 1},
    ScancodeRow{SDL_SCANCODE_F3, 0x00, pc98::kKeyF1 + 2},
    ScancodeRow{SDL_SCANCODE_F4, 0x00, pc98::kKeyF1 + 3},
    ScancodeRow{SDL_SCANCODE_F5, 0x00, pc98::kKeyF1 + 4},
    ScancodeRow{SDL_SCANCODE_F6, 0x00, pc98::kKeyF1 + 5},
    ScancodeRow{SDL_SCANCODE_F7, 0x00, pc98::kKeyF1 + 6},
    ScancodeRow{SDL_SCANCODE_F8, 0x00, pc98::kKeyF1 + 7},
    ScancodeRow{SDL_SCANCODE_F9, 0x00, pc98::kKeyF1 + 8},
    ScancodeRow{SDL_SCANCODE_F10, 0x00, pc98::kKeyF1 + 9},
};

struct KeypadRow {
  SDL_Scancode scancode;
  char character;
};

// The keypad by the character on each key. Its operators do not depend on
// Num Lock; its digits and point give the PC-98 keypad keys with Num Lock on.
constexpr std::array kKeypadOperators{
    KeypadRow{SDL_SCANCODE_KP_MINUS, '-'}, KeypadRow{SDL_SCANCODE_KP_DIVIDE, '/'},
    KeypadRow{SDL_SCANCODE_KP_MULTIPLY, '*'}, KeypadRow{SDL_SCANCODE_KP_PLUS, '+'},
    KeypadRow{SDL_SCANCODE_KP_EQUALS, '='}, KeypadRow{SDL_SCANCODE_KP_COMMA, ','},
};
constexpr std::array kKeypadDigits{
    KeypadRow{SDL_SCANCODE_KP_0, '0'}, KeypadRow{SDL_SCANCODE_KP_1, '1'}, KeypadRow{SDL_SCANCODE_KP_2, '2'},
    KeypadRow{SDL_SCANCODE_KP_3, '3'}, KeypadRow{SDL_SCANCODE_KP_4, '4'}, KeypadRow{SDL_SCANCODE_KP_5, '5'},
    KeypadRow{SDL_SCANCODE_KP_6, '6'}, KeypadRow{SDL_SCANCODE_KP_7, '7'}, KeypadRow{SDL_SCANCODE_KP_8, '8'},
    KeypadRow{SDL_SCANCODE_KP_9, '9'}, KeypadRow{SDL_SCANCODE_KP_PERIOD, '.'},
};

// With Num Lock off the keypad is the host's second set of cursor and edit
// keys, and gives what those keys give; its 5 gives nothing then.
constexpr std::array kKeypadNavigation{
    ScancodeRow{SDL_SCANCODE_KP_7, 0x00, pc98::kKeyHomeClr}, ScancodeRow{SDL_SCANCODE_KP_8, 0x00, pc98::kKeyUp},
    ScancodeRow{SDL_SCANCODE_KP_9, 0x00, pc98::kKeyRollDown}, ScancodeRow{SDL_SCANCODE_KP_4, 0x00, pc98::kKeyLeft},
    ScancodeRow{SDL_SCANCODE_KP_6, 0x00, pc98::kKeyRight}, ScancodeRow{SDL_SCANCODE_KP_1, 0x00, pc98::kKeyHelp},
    ScancodeRow{SDL_SCANCODE_KP_2, 0x00, pc98::kKeyDown}, ScancodeRow{SDL_SCANCODE_KP_3, 0x00, pc98::kKeyRollUp},
    ScancodeRow{SDL_SCANCODE_KP_0, 0x00, pc98::kKeyIns}, ScancodeRow{SDL_SCANCODE_KP_PERIOD, 0x00, pc98::kKeyDel},
};

template <size_t N>
std::optional<platform::KeyPress> FindKeypad(const std::array<KeypadRow, N>& table, SDL_Scancode scancode) {
  for (const KeypadRow& row : table) {
    if (row.scancode == scancode) return Pc98KeypadKey(row.character);
  }
  return std::nullopt;
}

template <size_t N>
std::optional<platform::KeyPress> Find(const std::array<ScancodeRow, N>& table, SDL_Scancode scancode) {
  for (const ScancodeRow& row : table) {
    if (row.scancode == scancode) return platform::KeyPress{row.character, row.code};
  }
  return std::nullopt;
}

}  // namespace

HostModifiers ModifiersOf(uint16_t sdlKeymod) {
  return {(sdlKeymod & KMOD_SHIFT) != 0, (sdlKeymod & KMOD_CTRL) != 0, (sdlKeymod & KMOD_ALT) != 0,
          (sdlKeymod & KMOD_NUM) != 0};
}

std::optional<platform::KeyPress> Pc98KeyForScancode(SDL_Scancode scancode, HostModifiers modifiers) {
  if (std::optional<platform::KeyPress> key = FindKeypad(kKeypadOperators, scancode)) return key;
  if (modifiers.numLock) {
    if (std::optional<platform::KeyPress> key = FindKeypad(kKeypadDigits, scancode)) return key;
  } else if (std::optional<platform::KeyPress> key = Find(kKeypadNavigation, scancode)) {
    return key;
  }
  // Control with a letter gives the control character on the letter's key;
  // text input gives no character then.
  if (modifiers.control && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return Pc98KeyForControlLetter(static_cast<char>('A' + (scancode - SDL_SCANCODE_A)));
  }
  return Find(kFixedKeys, scancode);
}

Hotkey HotkeyFor(SDL_Keycode keycode, HostModifiers modifiers) {
  if (keycode == SDLK_F11 && !modifiers.alt && !modifiers.control) return Hotkey::kFullScreen;
  // Ctrl+Q closes the window, as in most desktop programs.
  if (keycode == SDLK_q && modifiers.control && !modifiers.alt) return Hotkey::kClose;
  if (!modifiers.alt || modifiers.control) return Hotkey::kNone;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Hotkey::kFullScreen;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS: return Hotkey::kScaleUp;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Hotkey::kScaleDown;
    case SDLK_s: return Hotkey::kSaveScreen;
    default: return Hotkey::kNone;
  }
}

}  // namespace host::window
