// Small UTF-8 helpers for the host's conversions.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane or above.
inline void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The code point of text when it is exactly one UTF-8 character, else 0.
inline char32_t SoleCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length != text.size()) return 0;
  char32_t c = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  return c;
}

// The first code point of a UTF-8 string, read without checking its
// continuation bytes (a character cut off at the end reads as zeros there);
// 0 when the string is empty.
inline char32_t FirstCodePoint(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto byte = [&](size_t i) { return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) & 0x3Fu : 0u; };
  const unsigned char lead = static_cast<unsigned char>(utf8[0]);
  if (lead < 0x80) return lead;
  if (lead < 0xE0) return (char32_t{lead & 0x1Fu} << 6) | byte(1);
  if (lead < 0xF0) return (char32_t{lead & 0x0Fu} << 12) | (byte(1) << 6) | byte(2);
  return (char32_t{lead & 0x07u} << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
}

}  // namespace host
