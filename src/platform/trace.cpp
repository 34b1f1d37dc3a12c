/*
 * Builds JSON lines for hardware events and writes them to a stdio file. A caller makes field
 * fragments with the static helpers, joins them and passes them to Emit, which puts the time and
 * event name in front. The file pointer is the only state: until Open succeeds, Emit and Flush do
 * nothing.
 */
#include "trace.h"

#include <cmath>

namespace platform {

namespace {

// Times and numbers as JSON numbers: at most three decimals (microseconds of
// emulated time), trailing zeros dropped, so "t":0 and "t":17.724 read cleanly.
std::string FormatNumber(double value) {
  // JSON has no notation for infinity or NaN, so both become null and the line still parses.
  if (!std::isfinite(value)) return "null";
  char text[64];
  int length = std::snprintf(text, sizeof text, "%.3f", value);
  while (length > 0 && text[length - 1] == '0') --length;
  // The point stops the loop above, so zeros of the whole part survive: 100.000 is cut to "100."
  // and here to "100".
  if (length > 0 && text[length - 1] == '.') --length;
  // -0.0004 prints as -0.000 and is trimmed to -0, which is written as 0.
  if (length == 2 && text[0] == '-' && text[1] == '0') return "0";
  return std::string(text, static_cast<size_t>(length));
}

void AppendJsonEscaped(std::string* out, std::string_view text) {
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 80h up would be negative and be escaped as control
    // characters.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
      out->append(escaped);
    } else {
      out->push_back(c);
    }
  }
}

}  // namespace

Trace::~Trace() {
  if (out_) std::fclose(out_);
}

bool Trace::Open(const char* path) {
  if (out_) std::fclose(out_);
  out_ = std::fopen(path, "w");
  return out_ != nullptr;
}

void Trace::Flush() {
  if (out_) std::fflush(out_);
}

void Trace::Emit(double now, std::string_view event, std::string_view fields) {
  if (!out_) return;
  const std::string time = FormatNumber(now);
  std::fprintf(out_, "{\"t\":%s,\"ev\":\"%.*s\"%.*s}\n", time.c_str(), static_cast<int>(event.size()), event.data(),
               static_cast<int>(fields.size()), fields.data());
}

std::string Trace::HexField(std::string_view name, uint8_t value) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", value);
  std::string field = ",\"";
  field.append(name);
  field.append("\":\"");
  field.append(digits);
  field.push_back('"');
  return field;
}

std::string Trace::NumberField(std::string_view name, double value) {
  std::string field = ",\"";
  field.append(name);
  field.append("\":");
  field.append(FormatNumber(value));
  return field;
}

std::string Trace::TextField(std::string_view name, std::string_view utf8) {
  std::string field = ",\"";
  field.append(name);
  field.append("\":\"");
  AppendJsonEscaped(&field, utf8);
  field.push_back('"');
  return field;
}

std::string Trace::BoolField(std::string_view name, bool value) {
  std::string field = ",\"";
  field.append(name);
  field.append(value ? "\":true" : "\":false");
  return field;
}

}  // namespace platform
