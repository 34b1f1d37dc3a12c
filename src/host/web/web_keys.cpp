#include "web_keys.h"

#include <array>

#include "pc98_facts.h"
#include "pc98_keyboard.h"
#include "utf8.h"

namespace host::web {
namespace {

struct CodeRow {
  std::string_view code;
  uint8_t character;
  uint8_t keyCode;
};

// Host keys that have a fixed PC-98 key whatever the layout, as in the
// window. Shift does not change them.
constexpr std::array kFixedKeys{
    CodeRow{"Escape", 0x1B, pc98::kKeyEsc},
    CodeRow{"Backspace", 0x08, pc98::kKeyBackspace},
    CodeRow{"Tab", 0x09, pc98::kKeyTab},
    CodeRow{"Enter", 0x0D, pc98::kKeyReturn},
    CodeRow{"NumpadEnter", 0x0D, pc98::kKeyReturn},  // the PC-98 keypad has no Enter of its own
    CodeRow{"Space", 0x20, pc98::kKeySpace},
    CodeRow{"PageDown", 0x00, pc98::kKeyRollUp},  // the page moves up: the text goes on
    CodeRow{"PageUp", 0x00, pc98::kKeyRollDown},
    CodeRow{"Insert", 0x00, pc98::kKeyIns},
    CodeRow{"Delete", 0x00, pc98::kKeyDel},
    CodeRow{"ArrowUp", 0x00, pc98::kKeyUp},
    CodeRow{"ArrowLeft", 0x00, pc98::kKeyLeft},
    CodeRow{"ArrowRight", 0x00, pc98::kKeyRight},
    CodeRow{"ArrowDown", 0x00, pc98::kKeyDown},
    CodeRow{"Home", 0x00, pc98::kKeyHomeClr},
    CodeRow{"End", 0x00, pc98::kKeyHelp},  // HELP sits where a PC keyboard has End
    CodeRow{"F1", 0x00, pc98::kKeyF1 + 0},
    CodeRow{"F2", 0x00, pc98::kKeyF1 + 1},
    CodeRow{"F3", 0x00, pc98::kKeyF1 + 2},
    CodeRow{"F4", 0x00, pc98::kKeyF1 + 3},
    CodeRow{"F5", 0x00, pc98::kKeyF1 + 4},
    CodeRow{"F6", 0x00, pc98::kKeyF1 + 5},
    CodeRow{"F7", 0x00, pc98::kKeyF1 + 6},
    CodeRow{"F8", 0x00, pc98::kKeyF1 + 7},
    CodeRow{"F9", 0x00, pc98::kKeyF1 + 8},
    CodeRow{"F10", 0x00, pc98::kKeyF1 + 9},
};

// With Num Lock off the browser reports the keypad's digits by what they do
// (the host's second set of cursor and edit keys); they give what those
// keys give, and the 5 gives nothing.
constexpr std::array kKeypadNavigation{
    CodeRow{"Numpad7", 0x00, pc98::kKeyHomeClr}, CodeRow{"Numpad8", 0x00, pc98::kKeyUp},
    CodeRow{"Numpad9", 0x00, pc98::kKeyRollDown}, CodeRow{"Numpad4", 0x00, pc98::kKeyLeft},
    CodeRow{"Numpad6", 0x00, pc98::kKeyRight}, CodeRow{"Numpad1", 0x00, pc98::kKeyHelp},
    CodeRow{"Numpad2", 0x00, pc98::kKeyDown}, CodeRow{"Numpad3", 0x00, pc98::kKeyRollUp},
    CodeRow{"Numpad0", 0x00, pc98::kKeyIns}, CodeRow{"NumpadDecimal", 0x00, pc98::kKeyDel},
};

template <size_t N>
std::optional<platform::KeyPress> Find(const std::array<CodeRow, N>& table, std::string_view code) {
  for (const CodeRow& row : table) {
    if (row.code == code) return platform::KeyPress{row.character, row.keyCode};
  }
  return std::nullopt;
}

bool IsKeypad(std::string_view code) { return code.starts_with("Numpad") && code != "NumpadEnter"; }

}  // namespace

std::optional<platform::KeyPress> Pc98KeyForEvent(std::string_view code, std::string_view key) {
  if (IsKeypad(code)) {
    // A keypad key that types a character (its operators always, its digits
    // and point with Num Lock on) is that PC-98 keypad key.
    if (key.size() == 1) return Pc98KeypadKey(key[0]);
    return Find(kKeypadNavigation, code);
  }
  if (std::optional<platform::KeyPress> fixed = Find(kFixedKeys, code)) return fixed;
  // The key's character, as the host's layout types it; a named key (Shift,
  // Dead, Process, ...) gives no sole character.
  const char32_t character = SoleCodePoint(key);
  if (character == 0) return std::nullopt;
  return Pc98KeyForCharacter(character);
}

}  // namespace host::web
