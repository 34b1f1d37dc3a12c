// The charset a terminal reads, as the locale names it: the viewer's UTF-8
// written in it, and the characters typed in it read back. A terminal that
// does not read UTF-8 takes the bytes 80h-9Fh inside UTF-8 characters as C1
// controls (9Ah asks it to identify itself, and its answer is typed into
// the shell after the viewer ends), so such a terminal never gets one: what
// its charset lacks shows as a mark instead. Every front-end writes the
// transcript to a terminal on standard output this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

enum class TerminalCharset {
  kUtf8,
  kEucJp,
  kShiftJis,
  kAscii,    // any other charset: ASCII is what they share
  kUnnamed,  // C or POSIX: the locale does not say what the terminal reads
};

// What stands for a character the terminal's charset lacks, once for each
// cell the character takes.
inline constexpr char kUnconvertibleMark = '?';

// The charset of a codeset's name, as nl_langinfo(CODESET) gives it or a
// locale's name holds it after the dot ("UTF-8", "eucJP", "SJIS").
TerminalCharset CharsetOfCodeset(std::string_view codeset);

// The charset of the locale the environment sets for characters (LC_ALL,
// LC_CTYPE, LANG): its codeset where the locale is installed, else what its
// name says.
TerminalCharset LocaleCharset();

// UTF-8 text, escape sequences among it, in the terminal's charset: each
// character the charset lacks becomes the mark (in EUC-JP, also those whose
// bytes hold one of 80h-9Fh: half-width katakana and JIS X 0212); in ASCII
// full-width forms, the ideographic space and box drawing keep a look-alike
// in as many cells. UTF-8 and kUnnamed pass unchanged. Shift-JIS's lead
// bytes 81h-9Fh are its own and stay.
std::string EncodeForTerminal(TerminalCharset charset, std::string_view utf8);

// The first character of bytes a terminal sent in its charset: how many
// bytes it takes and its code point, 0 for none. A byte that begins no
// character of the charset, and the bytes of a sequence broken off by one
// that cannot continue it, take their length with code point 0, so the
// byte that broke it is read on its own. Length 0 while the bytes end
// before the character does. Bytes below 80h are ASCII in every charset;
// in kAscii and kUnnamed every byte from 80h on is a character of its own
// that nothing here names.
struct TypedCharacter {
  size_t length = 0;
  char32_t codePoint = 0;
};
TypedCharacter FirstTypedCharacter(TerminalCharset charset, std::string_view bytes);

}  // namespace host
