// DOS standard output as a text stream, and the program's one way out.
#include <algorithm>
#include <cstdio>
#include <string>

#include "machine.h"

namespace platform {

namespace {

// DOS's standard output device ends a line with CR LF: each LF goes out
// after a CR. Kept out of line, so the path of a write without one stays
// short.
[[gnu::noinline]] void WriteWithCarriageReturns(Machine& machine, const char* bytes, size_t length) {
  std::string stream;
  stream.reserve(length + length / 8);
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] == '\n') stream += '\r';
    stream += bytes[i];
  }
  machine.host.StandardOutput(stream);
  machine.console.WriteStandardOutput(stream.data(), stream.size());
}

}  // namespace

void Dos::WriteStandardOutput(const char* bytes, size_t length) {
  // Most writes hold no line feed (the comment goes out a byte at a time):
  // they pass as they are, without a copy.
  if (std::find(bytes, bytes + length, '\n') != bytes + length) {
    WriteWithCarriageReturns(machine_, bytes, length);
    return;
  }
  machine_.host.StandardOutput(std::string_view(bytes, length));
  machine_.console.WriteStandardOutput(bytes, length);
}

}  // namespace platform

int DosPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  char small[256];
  const int length = std::vsnprintf(small, sizeof(small), format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return length;
  }
  if (static_cast<size_t>(length) < sizeof(small)) {
    DosWrite(small, static_cast<size_t>(length));
  } else {
    std::string large(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    DosWrite(large.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return length;
}

void DosPutChar(uint8_t byte) {
  const char character = static_cast<char>(byte);
  platform::TheMachine().dos.WriteStandardOutput(&character, 1);
}

void DosWrite(const void* bytes, size_t length) {
  platform::TheMachine().dos.WriteStandardOutput(static_cast<const char*>(bytes), length);
}

void DosExit(int status) { platform::TheMachine().Exit(status); }
