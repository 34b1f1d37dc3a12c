// The UTF-8 transcript of the program's standard output: Shift-JIS turned
// into UTF-8, CR LF into LF, the console's escape sequences removed and every
// other control byte shown as its Unicode control picture, so that nothing a
// file holds can act on the host's terminal. The sequences are those the
// console reads: ESC [ parameters intermediates final, ESC = row column and
// ESC *; an ESC that starts none of them is shown.
#pragma once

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

// The Unicode control picture of a control byte (U+2400 + byte, U+2421 for
// 7Fh) in UTF-8.
std::string ControlPicture(uint8_t byte);

}  // namespace host
