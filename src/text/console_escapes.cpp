#include "console_escapes.h"

namespace text {
namespace {

// The bytes of a control sequence after ESC [: parameters 30h-3Fh (digits,
// ";", ">", "?") and intermediates 20h-2Fh, then the final byte 40h-7Eh.
bool IsSequenceBody(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// ESC = and the row and column bytes.
constexpr size_t kCursorPositionLength = 3;

}  // namespace

void ConsoleEscapeReader::Start() {
  reading_ = true;
  overlong_ = false;
  sequence_.clear();
}

ConsoleEscapeReader::Step ConsoleEscapeReader::Take(uint8_t byte) {
  if (sequence_.empty()) return TakeFirst(byte);
  if (sequence_[0] == '=') {
    // The row and the column are bytes of any value.
    sequence_ += static_cast<char>(byte);
    if (sequence_.size() < kCursorPositionLength) return Step::kGoesOn;
    reading_ = false;
    return Step::kEnded;
  }
  return TakeControlSequence(byte);
}

ConsoleEscapeReader::Step ConsoleEscapeReader::TakeFirst(uint8_t byte) {
  if (byte == '[' || byte == '=') {
    sequence_ += static_cast<char>(byte);
    return Step::kGoesOn;
  }
  reading_ = false;
  if (byte != '*') return Step::kBroken;
  sequence_ = "*";
  return Step::kEnded;
}

ConsoleEscapeReader::Step ConsoleEscapeReader::TakeControlSequence(uint8_t byte) {
  if (IsFinalByte(byte)) {
    sequence_ += static_cast<char>(byte);
    reading_ = false;
    return Step::kEnded;
  }
  if (!IsSequenceBody(byte)) {
    reading_ = false;
    return Step::kBroken;
  }
  if (sequence_.size() < kLongest) {
    sequence_ += static_cast<char>(byte);
  } else {
    overlong_ = true;
  }
  return Step::kGoesOn;
}

}  // namespace text
