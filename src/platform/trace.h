// The hardware event trace: one JSON object a line, written to a file the
// host opens. Every event carries the emulated time t in milliseconds and its
// name ev; the fields after them are given already formatted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class Trace {
 public:
  Trace() = default;
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  ~Trace();

  // Starts writing to the file at path; false when it cannot be created.
  bool Open(const char* path);
  bool On() const { return out_ != nullptr; }
  void Flush();

  // Writes {"t":<now>,"ev":"<event>"<fields>}; fields is empty or begins
  // with a comma, e.g. ,"ah":"0C".
  void Emit(double now, std::string_view event, std::string_view fields = {});

  // Field helpers: ,"name":"HH" (two upper-case hex digits), ,"name":<n>,
  // ,"name":"<json-escaped text>", ,"name":true|false.
  static std::string HexField(std::string_view name, uint8_t value);
  static std::string NumberField(std::string_view name, double value);
  static std::string TextField(std::string_view name, std::string_view utf8);
  static std::string BoolField(std::string_view name, bool value);

 private:
  std::FILE* out_ = nullptr;
};

}  // namespace platform
