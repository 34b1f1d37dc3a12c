// Shift-JIS (code page 932) helpers: the byte classes, and conversion to and
// from UTF-8 through glibc's iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sjis {

// First byte of a double-byte character: 81h-9Fh, E0h-FCh.
inline bool IsLeadByte(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

// Converts UTF-8 to Shift-JIS; false when a character has no Shift-JIS form.
bool FromUtf8(std::string_view utf8, std::string* sjisOut);
// Converts Shift-JIS to UTF-8; bytes that form no character come out as
// U+FFFD. Control bytes pass unchanged.
std::string ToUtf8(std::string_view sjisBytes);
// Converts Shift-JIS to UTF-8, appending, with the bytes paired as a console
// pairs them: a lead byte and the byte after it are one character. A pair
// that forms none gives U+FFFD for its lead byte, and its second byte stands
// alone (U+FFFD as well when it is a lead byte). So a text gives the same
// characters whether it is converted whole or pair by pair.
void AppendUtf8OfPairs(std::string_view sjisBytes, std::string* utf8Out);
// JIS X 0208 row/cell word (first byte in the high byte, 21h-7Eh each) of a
// double-byte character.
uint16_t ToJis(uint8_t lead, uint8_t trail);

}  // namespace sjis

// The program's texts are written in UTF-8 in the source; this gives their
// Shift-JIS bytes, converted once and kept for the run.
const char* Sjis(const char* utf8);
