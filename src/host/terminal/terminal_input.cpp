#include "terminal_input.h"

#include <array>
#include <optional>

#include "pc98_facts.h"
#include "pc98_keyboard.h"

namespace host::terminal {
namespace {

constexpr char kEsc = 0x1B;
// A sequence longer than this is no key: it is dropped rather than held.
constexpr size_t kLongestSequence = 64;

constexpr platform::KeyPress Special(uint8_t code) { return platform::KeyPress{0x00, code}; }

// CSI <n> ~ (VT220 and xterm editing and function keys), by n.
struct TildeRow {
  int number;
  platform::KeyPress key;
};
constexpr std::array kTildeKeys{
    TildeRow{1, Special(pc98::kKeyHomeClr)},  TildeRow{2, Special(pc98::kKeyIns)},
    TildeRow{3, Special(pc98::kKeyDel)},      TildeRow{4, Special(pc98::kKeyHelp)},  // End
    TildeRow{5, Special(pc98::kKeyRollDown)},  // PageUp
    TildeRow{6, Special(pc98::kKeyRollUp)},    // PageDown
    TildeRow{7, Special(pc98::kKeyHomeClr)},  TildeRow{8, Special(pc98::kKeyHelp)},  // rxvt Home, End
    TildeRow{11, Special(pc98::kKeyF1 + 0)},  TildeRow{12, Special(pc98::kKeyF1 + 1)},
    TildeRow{13, Special(pc98::kKeyF1 + 2)},  TildeRow{14, Special(pc98::kKeyF1 + 3)},
    TildeRow{15, Special(pc98::kKeyF1 + 4)},  TildeRow{17, Special(pc98::kKeyF1 + 5)},
    TildeRow{18, Special(pc98::kKeyF1 + 6)},  TildeRow{19, Special(pc98::kKeyF1 + 7)},
    TildeRow{20, Special(pc98::kKeyF1 + 8)},  TildeRow{21, Special(pc98::kKeyF1 + 9)},
};

// The final letter of CSI or SS3 sequences that name a key whatever their
// parameters (which carry the modifiers).
struct FinalRow {
  char final;
  platform::KeyPress key;
};
constexpr std::array kFinalKeys{
    FinalRow{'A', Special(pc98::kKeyUp)},       FinalRow{'B', Special(pc98::kKeyDown)},
    FinalRow{'C', Special(pc98::kKeyRight)},    FinalRow{'D', Special(pc98::kKeyLeft)},
    FinalRow{'H', Special(pc98::kKeyHomeClr)},  FinalRow{'F', Special(pc98::kKeyHelp)},  // End
    FinalRow{'P', Special(pc98::kKeyF1 + 0)},   FinalRow{'Q', Special(pc98::kKeyF1 + 1)},
    FinalRow{'R', Special(pc98::kKeyF1 + 2)},   FinalRow{'S', Special(pc98::kKeyF1 + 3)},
    FinalRow{'Z', platform::KeyPress{0x09, pc98::kKeyTab}},  // Shift+Tab
};

// SS3 forms of the keypad in application mode, by their final byte.
struct KeypadRow {
  char final;
  char keypadCharacter;
};
constexpr std::array kApplicationKeypad{
    KeypadRow{'p', '0'}, KeypadRow{'q', '1'}, KeypadRow{'r', '2'}, KeypadRow{'s', '3'}, KeypadRow{'t', '4'},
    KeypadRow{'u', '5'}, KeypadRow{'v', '6'}, KeypadRow{'w', '7'}, KeypadRow{'x', '8'}, KeypadRow{'y', '9'},
    KeypadRow{'n', '.'}, KeypadRow{'k', '+'}, KeypadRow{'m', '-'}, KeypadRow{'j', '*'}, KeypadRow{'o', '/'},
    KeypadRow{'X', '='}, KeypadRow{'l', ','},
};

void AddKey(std::vector<TerminalInput>& out, std::optional<platform::KeyPress> key) {
  if (key) out.push_back({TerminalInput::Kind::kKey, *key});
}

std::optional<platform::KeyPress> KeyOfFinal(char final) {
  for (const FinalRow& row : kFinalKeys) {
    if (row.final == final) return row.key;
  }
  return std::nullopt;
}

// A CSI sequence: parameters "n;m..." and its final byte.
std::optional<platform::KeyPress> KeyOfCsi(std::string_view parameters, char final) {
  // Private sequences (ESC [ ? ... c, ESC [ > ... c) are replies, not keys.
  if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) return std::nullopt;
  if (final == '~') {
    int number = 0;
    for (char c : parameters) {
      if (c < '0' || c > '9') break;
      number = number * 10 + (c - '0');
    }
    for (const TildeRow& row : kTildeKeys) {
      if (row.number == number) return row.key;
    }
    return std::nullopt;
  }
  // Keys named by their final letter carry no parameters or "1;<modifiers>";
  // anything else with such a final is a reply (a cursor report ends in R).
  if (!parameters.empty() && parameters.substr(0, 2) != "1;") return std::nullopt;
  return KeyOfFinal(final);
}

std::optional<platform::KeyPress> KeyOfSs3(char final) {
  if (final == 'M') return platform::KeyPress{0x0D, pc98::kKeyReturn};  // keypad Enter
  for (const KeypadRow& row : kApplicationKeypad) {
    if (row.final == final) return Pc98KeypadKey(row.keypadCharacter);
  }
  return KeyOfFinal(final);
}

// A byte below 20h or DEL, as a key.
void AddControlByte(std::vector<TerminalInput>& out, uint8_t byte) {
  switch (byte) {
    case 0x03: out.push_back({TerminalInput::Kind::kInterrupt, {}}); return;
    case 0x1A: out.push_back({TerminalInput::Kind::kSuspend, {}}); return;
    case 0x0D:
    case 0x0A: AddKey(out, platform::KeyPress{0x0D, pc98::kKeyReturn}); return;
    case 0x08:
    case 0x7F: AddKey(out, platform::KeyPress{0x08, pc98::kKeyBackspace}); return;
    case 0x09: AddKey(out, platform::KeyPress{0x09, pc98::kKeyTab}); return;
    default:
      if (byte >= 0x01 && byte <= 0x1A) AddKey(out, Pc98KeyForControlLetter(static_cast<char>('@' + byte)));
      return;
  }
}

// Where a string sequence (APC, DCS, OSC, SOS, PM) ends: after ST (ESC \) or
// BEL; npos while it has not ended.
size_t StringSequenceEnd(std::string_view held) {
  for (size_t i = 2; i < held.size(); ++i) {
    if (held[i] == 0x07) return i + 1;
    if (held[i] == kEsc && i + 1 < held.size() && held[i + 1] == '\\') return i + 2;
  }
  return std::string_view::npos;
}

}  // namespace

size_t InputDecoder::DecodeOne(std::vector<TerminalInput>& out) const {
  const std::string_view held = held_;
  const auto first = static_cast<uint8_t>(held[0]);
  if (first != kEsc) {
    if (first < 0x20 || first == 0x7F) {
      AddControlByte(out, first);
      return 1;
    }
    if (first < 0x80) {
      AddKey(out, Pc98KeyForCharacter(first));
      return 1;
    }
    // A byte or a broken sequence that is no character gives no key.
    const TypedCharacter character = FirstTypedCharacter(charset_, held);
    if (character.codePoint != 0) AddKey(out, Pc98KeyForCharacter(character.codePoint));
    return character.length;
  }
  if (held.size() < 2) return 0;
  switch (held[1]) {
    case '[': {
      // The Linux console's F1-F5: ESC [ [ A-E.
      if (held.size() >= 3 && held[2] == '[') {
        if (held.size() < 4) return 0;
        if (held[3] >= 'A' && held[3] <= 'E') AddKey(out, Special(static_cast<uint8_t>(pc98::kKeyF1 + held[3] - 'A')));
        return 4;
      }
      // Parameter bytes 30h-3Fh, intermediates 20h-2Fh, a final 40h-7Eh.
      size_t i = 2;
      while (i < held.size() && held[i] >= 0x20 && held[i] <= 0x3F) ++i;
      if (i == held.size()) return 0;
      if (held[i] >= 0x40 && held[i] <= 0x7E) AddKey(out, KeyOfCsi(held.substr(2, i - 2), held[i]));
      return i + 1;
    }
    case 'O': {
      // SS3, with the modifier's digits before the final where xterm sends
      // them (Ctrl+keypad plus is ESC O 5 k).
      size_t i = 2;
      while (i < held.size() && ((held[i] >= '0' && held[i] <= '9') || held[i] == ';')) ++i;
      if (i == held.size()) return 0;
      AddKey(out, KeyOfSs3(held[i]));
      return i + 1;
    }
    case '_':
    case 'P':
    case ']':
    case 'X':
    case '^': {
      const size_t end = StringSequenceEnd(held);
      return end == std::string_view::npos ? 0 : end;
    }
    default:
      // ESC and then another key (or Alt with it): the ESC key, and the
      // next byte decodes on its own.
      AddKey(out, platform::KeyPress{0x1B, pc98::kKeyEsc});
      return 1;
  }
}

std::vector<TerminalInput> InputDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  std::vector<TerminalInput> out;
  while (!held_.empty()) {
    const size_t taken = DecodeOne(out);
    if (taken == 0) {
      if (held_.size() > kLongestSequence) held_.clear();
      break;
    }
    held_.erase(0, taken);
  }
  return out;
}

std::vector<TerminalInput> InputDecoder::Expire() {
  std::vector<TerminalInput> out;
  if (held_ == std::string(1, kEsc)) AddKey(out, platform::KeyPress{0x1B, pc98::kKeyEsc});
  held_.clear();
  return out;
}

}  // namespace host::terminal
