/*
 * Turns the key script of ZEDEZO_KEYS into the key presses the emulated keyboard gives. The script
 * is split at blanks, and each word is tried as a single character, then as a key name, then as a
 * pair of hex codes. Each press carries a character code and a key code, looked up in two fixed
 * tables. One bad word rejects the whole script: the keys are cleared and the error quotes the
 * word.
 */
#include "key_script.h"

#include <optional>

#include "pc98_facts.h"
#include "transcript.h"

namespace host {
namespace {

using platform::KeyPress;

// The main keyboard of the PC-98: which key each printable character is on.
// Shifted characters share the key code of their key; letters of either case
// are the same key.
struct CharacterKey {
  char character;
  uint8_t code;
};

constexpr CharacterKey kMainKeyboard[] = {
    {'1', 0x01}, {'2', 0x02}, {'3', 0x03}, {'4', 0x04}, {'5', 0x05},
    {'6', 0x06}, {'7', 0x07}, {'8', 0x08}, {'9', 0x09}, {'0', 0x0A},
    {'-', 0x0B}, {'^', 0x0C}, {'\\', 0x0D},  // the key marked with the yen sign
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14},
    {'y', 0x15}, {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19},
    {'@', 0x1A}, {'[', 0x1B},
    {'a', 0x1D}, {'s', 0x1E}, {'d', 0x1F}, {'f', 0x20}, {'g', 0x21},
    {'h', 0x22}, {'j', 0x23}, {'k', 0x24}, {'l', 0x25}, {';', 0x26},
    {':', 0x27}, {']', 0x28},
    {'z', 0x29}, {'x', 0x2A}, {'c', 0x2B}, {'v', 0x2C}, {'b', 0x2D},
    {'n', 0x2E}, {'m', 0x2F}, {',', 0x30}, {'.', 0x31}, {'/', 0x32},
    {'_', 0x33},
    // Shifted characters of the same keys (JIS layout).
    {'!', 0x01}, {'"', 0x02}, {'#', 0x03}, {'$', 0x04}, {'%', 0x05},
    {'&', 0x06}, {'\'', 0x07}, {'(', 0x08}, {')', 0x09},
    {'=', 0x0B}, {'`', 0x0C}, {'{', 0x1B}, {'+', 0x26}, {'*', 0x27},
    {'}', 0x28}, {'<', 0x30}, {'>', 0x31}, {'?', 0x32}, {'|', 0x0D},
    {'~', 0x1A},
};

struct NamedKey {
  std::string_view name;
  KeyPress key;  // character code, key code
};

// Names match in upper case only. A character code of 00 marks a key that yields no character and
// is known by its key code alone. The keypad digits share their character with the main row but
// not the key: "5" gives key code 05h and "KP5" gives 47h.
constexpr NamedKey kNamedKeys[] = {
    {"RET", {0x0D, pc98::kKeyReturn}},
    {"SPC", {0x20, pc98::kKeySpace}},
    {"ESC", {0x1B, pc98::kKeyEsc}},
    {"TAB", {0x09, pc98::kKeyTab}},
    {"BS", {0x08, pc98::kKeyBackspace}},
    {"INS", {0x00, pc98::kKeyIns}},
    {"DEL", {0x00, pc98::kKeyDel}},
    {"HOME", {0x00, pc98::kKeyHomeClr}},
    {"HELP", {0x00, pc98::kKeyHelp}},
    {"ROLLUP", {0x00, pc98::kKeyRollUp}},
    {"ROLLDOWN", {0x00, pc98::kKeyRollDown}},
    {"UP", {0x00, pc98::kKeyUp}},
    {"DOWN", {0x00, pc98::kKeyDown}},
    {"LEFT", {0x00, pc98::kKeyLeft}},
    {"RIGHT", {0x00, pc98::kKeyRight}},
    // Keypad digits: 7 8 9 at 42h-44h, 4 5 6 at 46h-48h, 1 2 3 at 4Ah-4Ch, 0 at 4Eh.
    {"KP0", {'0', 0x4E}},
    {"KP1", {'1', 0x4A}},
    {"KP2", {'2', 0x4B}},
    {"KP3", {'3', 0x4C}},
    {"KP4", {'4', 0x46}},
    {"KP5", {'5', 0x47}},
    {"KP6", {'6', 0x48}},
    {"KP7", {'7', 0x42}},
    {"KP8", {'8', 0x43}},
    {"KP9", {'9', 0x44}},
    {"F1", {0x00, 0x62}},
    {"F2", {0x00, 0x63}},
    {"F3", {0x00, 0x64}},
    {"F4", {0x00, 0x65}},
    {"F5", {0x00, 0x66}},
    {"F6", {0x00, 0x67}},
    {"F7", {0x00, 0x68}},
    {"F8", {0x00, 0x69}},
    {"F9", {0x00, 0x6A}},
    {"F10", {0x00, 0x6B}},
};

std::optional<KeyPress> CharacterKeyPress(char character) {
  char key = character;
  // Case is folded for the lookup alone and the press keeps the character as written: "a" gives
  // 61h and "A" gives 41h, both with key code 1Dh.
  if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
  if (character == ' ') return KeyPress{0x20, pc98::kKeySpace};
  for (const CharacterKey& entry : kMainKeyboard) {
    if (entry.character == key) return KeyPress{static_cast<uint8_t>(character), entry.code};
  }
  return std::nullopt;
}

// Takes exactly two digits, each shifting the earlier one up four bits: "1D" gives 1, then 10h
// with 0Dh added, which is 1Dh.
std::optional<uint8_t> HexByte(std::string_view digits) {
  if (digits.size() != 2) return std::nullopt;
  unsigned value = 0;
  for (char digit : digits) {
    value <<= 4;
    if (digit >= '0' && digit <= '9') {
      value |= static_cast<unsigned>(digit - '0');
    } else if (digit >= 'A' && digit <= 'F') {
      value |= static_cast<unsigned>(digit - 'A' + 10);
    } else if (digit >= 'a' && digit <= 'f') {
      value |= static_cast<unsigned>(digit - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return static_cast<uint8_t>(value);
}

// c=HH,k=HH: the character code and the key code in hex.
std::optional<KeyPress> PairKeyPress(std::string_view word) {
  // The length is tested first, so the fixed offsets below stay inside the word: in "c=41,k=1D"
  // the digits lie at 2 and 7.
  if (word.size() != 9 || word.substr(0, 2) != "c=" || word.substr(4, 3) != ",k=") return std::nullopt;
  const std::optional<uint8_t> character = HexByte(word.substr(2, 2));
  const std::optional<uint8_t> code = HexByte(word.substr(7, 2));
  if (!character || !code) return std::nullopt;
  return KeyPress{*character, *code};
}

// A one-byte word is decided by the character table alone. A character outside ASCII takes several
// bytes in UTF-8, so it is compared with the names and the pair form, and fails both.
std::optional<KeyPress> WordKeyPress(std::string_view word) {
  if (word.size() == 1) return CharacterKeyPress(word[0]);
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == word) return named.key;
  }
  return PairKeyPress(word);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The word as the error message shows it on the host's terminal: control
// bytes as their pictures.
std::string Shown(std::string_view word) {
  std::string out;
  for (char c : word) {
    // Where char is signed, bytes from 80h up would be negative and count as control bytes; the
    // cast lets UTF-8 text through unchanged.
    const uint8_t byte = static_cast<uint8_t>(c);
    out += byte < 0x20 || byte == 0x7F ? ControlPicture(byte) : std::string(1, c);
  }
  return out;
}

}  // namespace

// An empty or blank script gives no keys and no error. For example, "RET a KP5" gives three
// presses in that order, the last being character 35h on key 47h.
KeyScript ParseKeyScript(std::string_view script) {
  KeyScript result;
  size_t at = 0;
  while (at < script.size()) {
    if (IsBlank(script[at])) {
      ++at;
      continue;
    }
    // The character at this position is not blank, so the word has at least one character and the
    // outer loop moves on each time.
    size_t end = at;
    while (end < script.size() && !IsBlank(script[end])) ++end;
    const std::string_view word = script.substr(at, end - at);
    const std::optional<KeyPress> key = WordKeyPress(word);
    if (!key) {
      // Keys read before the bad word are dropped, so a script is never played in part.
      result.keys.clear();
      result.error = "ZEDEZO_KEYS: \"" + Shown(word) +
                     "\" is not a key (a single character, a key name such as RET ESC SPC UP KP5 F1, "
                     "or c=HH,k=HH)";
      return result;
    }
    result.keys.push_back(*key);
    at = end;
  }
  return result;
}

}  // namespace host
