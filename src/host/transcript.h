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

#include "console_escapes.h"

namespace host {

class TranscriptFilter {
 public:
  // Converts the next bytes of the DOS stream, appending to out. Runs of
  // ASCII pass as they are; other text is gathered and converted in large
  // pieces, so part of it may still be held when Feed returns: Drain gives
  // it out. How the stream is cut into pieces never changes what comes out.
  void Feed(std::string_view dosBytes, std::string& out) {
    // DOS writes a comment a byte at a time: a text byte takes the short way.
    if (dosBytes.size() == 1 && !escape_.Reading()) {
      const uint8_t byte = static_cast<uint8_t>(dosBytes[0]);
      if (text_.empty() && PassesAsItIs(byte)) {
        out.push_back(static_cast<char>(byte));
        return;
      }
      if (IsTextByte(byte) && text_.size() + 1 < kTextPiece) {
        text_.push_back(static_cast<char>(byte));
        return;
      }
    }
    FeedPieces(dosBytes, out);
  }
  // Converts all the text gathered so far, holding only what cannot be
  // decided yet: a Shift-JIS lead byte, a CR, an escape sequence not yet
  // ended.
  void Drain(std::string& out);
  // The stream has ended: whatever is held comes out, made visible.
  void Finish(std::string& out);

 private:
  // Gathered text is converted once it holds this many bytes, so memory
  // stays flat however long the text runs without a control byte.
  static constexpr size_t kTextPiece = 64 << 10;

  // ASCII that goes out as it came: printable, LF and TAB.
  static bool PassesAsItIs(uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t';
  }
  // What the filter gathers as text: all but the control bytes, and LF, TAB
  // and CR, which it handles within the text.
  static bool IsTextByte(uint8_t byte) {
    return (byte >= 0x20 && byte != 0x7F) || byte == '\n' || byte == '\t' || byte == '\r';
  }

  void FeedPieces(std::string_view dosBytes, std::string& out);

  size_t PassAscii(std::string_view bytes, std::string& out);
  bool TakeSequenceByte(uint8_t byte, std::string& out);
  void TakeControl(uint8_t byte, std::string& out);
  void ConvertText(std::string& out, bool moreMayFollow);
  void AbandonSequence(std::string& out);

  text::ConsoleEscapeReader escape_;
  // Text not yet converted: printable Shift-JIS bytes, LF, TAB and CR (a CR
  // is a line end only when LF follows it).
  std::string text_;
  std::string converted_;  // a run's UTF-8 before its C1 controls are replaced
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
