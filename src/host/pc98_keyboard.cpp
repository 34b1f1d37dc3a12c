/*
 * Turns a typed character into a PC-98 key press, the character code paired with the code of the
 * key that carries it. Letters and keypad characters get their key code from their place in a
 * string, added to the first code of that row, while the other main keys are listed pair by pair.
 * The lookups only read constant tables, so they keep no state and may be called in any order. A
 * character found in no table gives nullopt rather than a substitute key.
 */
#include "pc98_keyboard.h"

#include <array>

#include "pc98_facts.h"

namespace host {
namespace {

struct CharacterRow {
  char character;
  uint8_t code;
};

// Printable characters off the letter keys, one key a row, unshifted then
// shifted.
constexpr std::array kMainKeys{
    CharacterRow{'1', 0x01}, CharacterRow{'!', 0x01},
    CharacterRow{'2', 0x02}, CharacterRow{'"', 0x02},
    CharacterRow{'3', 0x03}, CharacterRow{'#', 0x03},
    CharacterRow{'4', 0x04}, CharacterRow{'$', 0x04},
    CharacterRow{'5', 0x05}, CharacterRow{'%', 0x05},
    CharacterRow{'6', 0x06}, CharacterRow{'&', 0x06},
    CharacterRow{'7', 0x07}, CharacterRow{'\'', 0x07},
    CharacterRow{'8', 0x08}, CharacterRow{'(', 0x08},
    CharacterRow{'9', 0x09}, CharacterRow{')', 0x09},
    CharacterRow{'0', 0x0A},
    CharacterRow{'-', 0x0B}, CharacterRow{'=', 0x0B},
    CharacterRow{'^', 0x0C}, CharacterRow{'~', 0x0C},   // JIS: the overline, 7Eh, is Shift+^
    CharacterRow{'\\', 0x0D}, CharacterRow{'|', 0x0D},  // 5Ch is the yen sign's key
    CharacterRow{'@', 0x1A}, CharacterRow{'`', 0x1A},
    CharacterRow{'[', 0x1B}, CharacterRow{'{', 0x1B},
    CharacterRow{';', 0x26}, CharacterRow{'+', 0x26},
    CharacterRow{':', 0x27}, CharacterRow{'*', 0x27},
    CharacterRow{']', 0x28}, CharacterRow{'}', 0x28},
    CharacterRow{',', 0x30}, CharacterRow{'<', 0x30},
    CharacterRow{'.', 0x31}, CharacterRow{'>', 0x31},
    CharacterRow{'/', 0x32}, CharacterRow{'?', 0x32},
    CharacterRow{'_', 0x33},
    CharacterRow{' ', pc98::kKeySpace},
};

// The keypad, in the order of its key codes 40h-50h: - / 7 8 9 * 4 5 6 + 1 2 3 = 0 , .
constexpr char kKeypadKeys[] = "-/789*456+123=0,.";
// A keypad key's code is this plus its index in kKeypadKeys: '7' is at index 2 and gets 42h.
// Moving or inserting a character there shifts the code of each one after it.
constexpr uint8_t kFirstKeypadCode = 0x40;

// The letter rows, each from its first key code.
struct LetterRow {
  const char* letters;
  uint8_t firstCode;
};
// Codes run without a gap inside a row only: P ends the first at 19h, and A starts the second at
// 1Dh.
constexpr std::array kLetterRows{
    LetterRow{"QWERTYUIOP", 0x10},
    LetterRow{"ASDFGHJKL", 0x1D},
    LetterRow{"ZXCVBNM", 0x29},
};

// Expects upper case; a small letter matches nothing. 'D' is at index 2 of the second row, so it
// gives 1Dh + 2 = 1Fh.
std::optional<uint8_t> LetterKeyCode(char upper) {
  for (const LetterRow& row : kLetterRows) {
    for (int i = 0; row.letters[i] != 0; ++i) {
      if (row.letters[i] == upper) return static_cast<uint8_t>(row.firstCode + i);
    }
  }
  return std::nullopt;
}

char Upper(char letter) { return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 0x20) : letter; }

}  // namespace

std::optional<platform::KeyPress> Pc98KeyForCharacter(char32_t codepoint) {
  // This has to come before the range test, which would turn A5h away.
  if (codepoint == U'\u00A5') return platform::KeyPress{0x5C, 0x0D};  // a host's yen sign is the PC-98's 5Ch
  if (codepoint >= 0x80) return std::nullopt;
  const char character = static_cast<char>(codepoint);
  // The key is looked up in upper case but the press keeps the case typed: 'a' gives 61h and 'A'
  // 41h, both on key 1Dh.
  if (std::optional<uint8_t> letter = LetterKeyCode(Upper(character))) {
    return platform::KeyPress{static_cast<uint8_t>(character), *letter};
  }
  for (const CharacterRow& row : kMainKeys) {
    if (row.character == character) return platform::KeyPress{static_cast<uint8_t>(character), row.code};
  }
  return std::nullopt;
}

std::optional<platform::KeyPress> Pc98KeypadKey(char character) {
  for (int i = 0; kKeypadKeys[i] != 0; ++i) {
    if (kKeypadKeys[i] == character) {
      return platform::KeyPress{static_cast<uint8_t>(character), static_cast<uint8_t>(kFirstKeypadCode + i)};
    }
  }
  return std::nullopt;
}

std::optional<platform::KeyPress> Pc98KeyForControlLetter(char letter) {
  const char upper = Upper(letter);
  const std::optional<uint8_t> code = LetterKeyCode(upper);
  if (!code) return std::nullopt;
  // 'A' (41h) becomes 01h and 'Z' (5Ah) becomes 1Ah; the lookup above has already turned away
  // whatever is not a letter.
  return platform::KeyPress{static_cast<uint8_t>(upper - 0x40), *code};
}

}  // namespace host
