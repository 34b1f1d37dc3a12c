#include "locale_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>

#include "east_asian_width.h"
#include "utf8.h"

namespace host {
namespace {

// The codeset name without case, hyphens or underscores: "EUC-JP" and
// "eucJP" alike.
std::string Normalised(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c != '-' && c != '_') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

// The locale's name for characters, as setlocale(LC_CTYPE, "") would take it.
std::string LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// A conversion between UTF-8 and the charset, one way, opened once.
class Converter {
 public:
  enum class Way { kFromUtf8, kToUtf8 };

  Converter(TerminalCharset charset, Way way) {
    // The Microsoft forms hold NEC's row 13 (circled numbers and the like),
    // which PC-98 text uses.
    const char* names[2] = {nullptr, nullptr};
    if (charset == TerminalCharset::kEucJp) names[0] = "EUC-JP-MS", names[1] = "EUC-JP";
    if (charset == TerminalCharset::kShiftJis) names[0] = "CP932", names[1] = "SHIFT_JIS";
    for (const char* name : names) {
      if (name == nullptr || descriptor_ != kNone) continue;
      descriptor_ = way == Way::kFromUtf8 ? iconv_open(name, "UTF-8") : iconv_open("UTF-8", name);
    }
  }
  ~Converter() {
    if (descriptor_ != kNone) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // One character converted; empty when it has no form on the other side.
  std::string Convert(std::string_view character) {
    if (descriptor_ == kNone) return {};
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(character.data());
    size_t inLeft = character.size();
    char buffer[16];
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(descriptor_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft > 0) return {};
    return std::string(buffer, static_cast<size_t>(out - buffer));
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t descriptor_ = kNone;
};

Converter& EncoderFor(TerminalCharset charset) {
  static Converter eucJp(TerminalCharset::kEucJp, Converter::Way::kFromUtf8),
      shiftJis(TerminalCharset::kShiftJis, Converter::Way::kFromUtf8);
  return charset == TerminalCharset::kEucJp ? eucJp : shiftJis;
}

Converter& DecoderFor(TerminalCharset charset) {
  static Converter eucJp(TerminalCharset::kEucJp, Converter::Way::kToUtf8),
      shiftJis(TerminalCharset::kShiftJis, Converter::Way::kToUtf8);
  return charset == TerminalCharset::kEucJp ? eucJp : shiftJis;
}

// Length of the UTF-8 character that begins with lead: 0 for a byte that
// begins none.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// What ASCII has for a character of PC-98 text that keeps it readable, in
// as many cells: full-width forms as their ASCII letter and a blank, the
// ideographic space as two blanks, box drawing as - | +. Empty for none.
std::string AsciiLookAlike(char32_t code) {
  if (code == 0x3000) return "  ";
  if (code >= 0xFF01 && code <= 0xFF5E) return std::string(1, static_cast<char>(code - 0xFEE0)) + " ";
  if (code == 0x2500 || code == 0x2501) return "-";
  if (code == 0x2502 || code == 0x2503) return "|";
  if (code >= 0x250C && code <= 0x254B) return "+";
  return {};
}

// Whether the typed bytes begin with a whole character of this length, each
// byte after the lead fitting its place: the length when they do, nothing
// while they end before the character does, else the bytes before the first
// that does not fit. The code point is left to the caller.
template <typename Fits>
TypedCharacter Continued(std::string_view bytes, size_t length, Fits fits) {
  for (size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {};
    if (!fits(i, static_cast<unsigned char>(bytes[i]))) return {i, 0};
  }
  return {length, 0};
}

// UTF-8 in its shortest form only, as Unicode defines it well formed: the
// second byte's range is narrower after E0, ED, F0 and F4, so no sequence
// is read as another character (an overlong "A" is no A) or a surrogate.
TypedCharacter FirstUtf8Character(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const size_t length = Utf8Length(lead);
  if (length == 0) return {1, 0};
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  TypedCharacter character = Continued(bytes, length, [&](size_t i, unsigned char byte) {
    return i == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
  });
  if (character.length == length) character.codePoint = FirstCodePoint(bytes.substr(0, length));
  return character;
}

// A whole character of the charset through its conversion to Unicode: its
// code point, 0 where the conversion has none. Anything else as it is.
TypedCharacter Converted(TerminalCharset charset, std::string_view bytes, size_t length, TypedCharacter character) {
  if (character.length == length) character.codePoint = SoleCodePoint(DecoderFor(charset).Convert(bytes.substr(0, length)));
  return character;
}

bool IsEucJpByte(unsigned char byte) { return byte >= 0xA1 && byte <= 0xFE; }

// EUC-JP: JIS X 0208 as two bytes A1h-FEh; SS2 (8Eh) and a half-width
// katakana A1h-DFh; SS3 (8Fh) and JIS X 0212 in two bytes A1h-FEh.
TypedCharacter FirstEucJpCharacter(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead != 0x8E && lead != 0x8F && !IsEucJpByte(lead)) return {1, 0};
  const size_t length = lead == 0x8F ? 3 : 2;
  const TypedCharacter character = Continued(bytes, length, [&](size_t, unsigned char byte) {
    return lead == 0x8E ? byte >= 0xA1 && byte <= 0xDF : IsEucJpByte(byte);
  });
  return Converted(TerminalCharset::kEucJp, bytes, length, character);
}

// Shift-JIS: a half-width katakana as one byte A1h-DFh; a lead byte
// 81h-9Fh or E0h-FCh and a second 40h-7Eh or 80h-FCh.
TypedCharacter FirstShiftJisCharacter(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  size_t length = 0;
  if (lead >= 0xA1 && lead <= 0xDF) length = 1;
  if ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) length = 2;
  if (length == 0) return {1, 0};
  const TypedCharacter character = Continued(bytes, length, [](size_t, unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
  });
  return Converted(TerminalCharset::kShiftJis, bytes, length, character);
}

bool HoldsC1(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0x9F;
  });
}

}  // namespace

TerminalCharset CharsetOfCodeset(std::string_view codeset) {
  const std::string name = Normalised(codeset);
  if (name == "UTF8") return TerminalCharset::kUtf8;
  if (name == "EUCJP" || name == "UJIS" || name == "EUCJPMS") return TerminalCharset::kEucJp;
  if (name == "SJIS" || name == "SHIFTJIS" || name == "CP932" || name == "WINDOWS31J" || name == "MSKANJI") {
    return TerminalCharset::kShiftJis;
  }
  // What C and POSIX give, and a name without a codeset.
  if (name.empty() || name == "ANSIX3.41968") return TerminalCharset::kUnnamed;
  return TerminalCharset::kAscii;
}

TerminalCharset LocaleCharset() {
  const std::string name = LocaleName();
  if (const locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0))) {
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return CharsetOfCodeset(codeset);
  }
  // Not installed here: its name tells, "ja_JP.eucJP@modifier".
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return TerminalCharset::kUnnamed;
  return CharsetOfCodeset(std::string_view(name).substr(dot + 1, name.find('@') - dot - 1));
}

std::string EncodeForTerminal(TerminalCharset charset, std::string_view utf8) {
  if (charset == TerminalCharset::kUtf8 || charset == TerminalCharset::kUnnamed) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // Runs of ASCII, the escape sequences and the pictures' data among
    // them, pass as they are.
    const size_t ascii = std::find_if(utf8.begin() + static_cast<std::ptrdiff_t>(i), utf8.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                         utf8.begin();
    out.append(utf8, i, ascii - i);
    i = ascii;
    if (i == utf8.size()) break;
    const size_t length = Utf8Length(static_cast<unsigned char>(utf8[i]));
    if (length == 0 || i + length > utf8.size()) {
      out += kUnconvertibleMark;
      ++i;
      continue;
    }
    const std::string_view character = utf8.substr(i, length);
    const std::string converted = charset == TerminalCharset::kAscii ? AsciiLookAlike(FirstCodePoint(character))
                                                                     : EncoderFor(charset).Convert(character);
    if (converted.empty() || (charset != TerminalCharset::kShiftJis && HoldsC1(converted))) {
      out.append(DrawnWideEverywhere(character) ? 2 : 1, kUnconvertibleMark);
    } else {
      out += converted;
    }
    i += length;
  }
  return out;
}

TypedCharacter FirstTypedCharacter(TerminalCharset charset, std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {1, lead};
  switch (charset) {
    case TerminalCharset::kUtf8: return FirstUtf8Character(bytes);
    case TerminalCharset::kEucJp: return FirstEucJpCharacter(bytes);
    case TerminalCharset::kShiftJis: return FirstShiftJisCharacter(bytes);
    case TerminalCharset::kAscii:
    case TerminalCharset::kUnnamed: break;
  }
  return {1, 0};
}

}  // namespace host
