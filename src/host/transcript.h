// The UTF-8 transcript of the program's standard output: Shift-JIS turned
// into UTF-8, CR LF into LF, the console's escape sequences removed and every
// other control byte shown as its Unicode control picture, so that nothing a
// file holds can act on the host's terminal. The sequences are those the
// console reads: ESC [ parameters intermediates final, ESC = row column and
// ESC *; an ESC that starts none of them is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class TranscriptFilter {
 public:
  // Converts the next bytes of the DOS stream. What cannot be decided yet (a
  // Shift-JIS lead byte, a CR, an escape sequence not yet ended) is held
  // for the next call.
  std::string Feed(std::string_view dosBytes);
  // The stream has ended: whatever is held comes out, made visible.
  std::string Finish();

 private:
  enum class State { kText, kCarriageReturn, kEscape, kControlSequence, kCursorPosition };

  void TakeByte(uint8_t byte, std::string& out);
  void TakeTextByte(uint8_t byte, std::string& out);
  void FlushText(std::string& out, bool moreMayFollow);
  void AbandonSequence(std::string& out);

  State state_ = State::kText;
  std::string text_;      // printable Shift-JIS bytes waiting for conversion
  std::string sequence_;  // an escape sequence being read, without its ESC
};

// Output held back while the terminal shows the picture, to be written once
// it is given back. Memory stays bounded whatever the program writes: past
// the first headLimit bytes only the last tailLimit (or up to twice that)
// are kept, and a line in their place says how many bytes were left out.
// A cut never splits a UTF-8 character.
class HeldOutput {
 public:
  static constexpr size_t kHeadLimit = 1 << 20;
  static constexpr size_t kTailLimit = 1 << 20;

  explicit HeldOutput(size_t headLimit = kHeadLimit, size_t tailLimit = kTailLimit)
      : headLimit_(headLimit), tailLimit_(tailLimit) {}

  void Append(std::string_view bytes);
  // Everything held, and nothing held after.
  std::string Take();
  // Bytes in memory.
  size_t HeldBytes() const { return head_.size() + tail_.size(); }

 private:
  size_t headLimit_, tailLimit_;
  std::string head_, tail_;
  uint64_t leftOut_ = 0;  // bytes dropped between head_ and tail_
};

// The Unicode control picture of a control byte (U+2400 + byte, U+2421 for
// 7Fh) in UTF-8.
std::string ControlPicture(uint8_t byte);

}  // namespace host
