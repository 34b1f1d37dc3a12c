/*
 * Formats numbers and data areas as text and as JSON fragments that the caller joins into whole
 * output.
 */
#include "info_fields.h"

#include <cstdio>

namespace codec {

std::string Hex2(unsigned value) {
  // The mask holds the result to two digits and the h (0x1AB gives "ABh"), so it fits the buffer.
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value & 0xFFFF);
  return text;
}

const char* JsonBool(bool value) { return value ? "true" : "false"; }

InfoField AreaLine(const char* label, uint64_t offset, const Span& span, uint64_t used) {
  // The offset is the caller's, not span.start, which Clip may have pulled back to the file's end.
  return {label,
          "offset " + std::to_string(offset) + ", " + std::to_string(span.length) + " bytes (the picture uses " +
              std::to_string(used) + ")",
          "", ""};
}

std::string AreaObject(uint64_t offset, const Span& span, uint64_t used) {
  return "{\"offset\": " + std::to_string(offset) + ", \"length\": " + std::to_string(span.length) +
         ", \"used\": " + std::to_string(used) + "}";
}

std::string AreaJson(const char* name, uint64_t offset, const Span& span, uint64_t used) {
  // The name goes in unescaped, so it must need no JSON escaping.
  return std::string("\"") + name + "\": " + AreaObject(offset, span, used);
}

}  // namespace codec
