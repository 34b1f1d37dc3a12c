/*
 * Rewrites a text in one pass from front to back. At each position SequenceAt checks the bytes,
 * and its result decides whether they are copied, replaced by a mark that AppendUtf8 encodes, or
 * spelled out as an escape. The position then moves on by the sequence's length, or by one byte
 * where there was none, so the loop ends on any input.
 */
#include "visible_marks.h"

#include <cstdint>
#include <cstdio>

namespace text {

namespace {

// Encodes one code point below U+10000 as UTF-8.
void AppendUtf8(std::string& out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | codePoint >> 6);
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    // U+241B comes out as E2 90 9B: the top 4 bits, then 6 and 6.
    out += static_cast<char>(0xE0 | codePoint >> 12);
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at text[at] and its code
// point, or 0 when the bytes there are not one (overlong forms, surrogates
// and cut sequences included).
size_t SequenceAt(std::string_view text, size_t at, unsigned* codePoint) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  size_t length;
  unsigned value, least;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // C0h and C1h are left out above because they could only begin overlong forms; least is the
    // smallest value that needs this length.
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the following bytes without a check of its own.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  // E0 80 80 gives 0, below 800h; F4 90 80 80 gives 110000h, above the last code point.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *codePoint = value;
  return length;
}

}  // namespace

std::string VisibleText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    unsigned codePoint = 0;
    const size_t length = SequenceAt(utf8, at, &codePoint);
    char escape[8];
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<uint8_t>(utf8[at]));
      out += escape;
      // Only the one byte is skipped, so a character right after a broken lead byte is still read:
      // E3 41 becomes "\xE3A".
      ++at;
      continue;
    }
    if (codePoint < 0x20) {
      AppendUtf8(out, 0x2400 + codePoint);
    } else if (codePoint == 0x7F) {
      AppendUtf8(out, 0x2421);
    } else if (codePoint >= 0x80 && codePoint < 0xA0) {
      std::snprintf(escape, sizeof escape, "\\u%04X", codePoint);
      out += escape;
    } else {
      out.append(utf8.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace text
