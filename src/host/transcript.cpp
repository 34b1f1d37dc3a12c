#include "transcript.h"

#include <algorithm>

#include "sjis.h"
#include "utf8.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kTab = 0x09;
// Of a control sequence longer than this only the first bytes are kept, for
// showing it should it break off; the console swallows it whole.
constexpr size_t kLongestSequence = 32;

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }


// The C1 controls U+0080-U+009F would reach a terminal as controls even in
// UTF-8; whatever the conversion made of a byte, they come out as U+FFFD.
void AppendWithoutC1(const std::string& utf8, std::string& out) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(utf8[i]);
    if (byte == 0xC2 && i + 1 < utf8.size()) {
      const uint8_t next = static_cast<uint8_t>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        AppendUtf8(0xFFFD, out);
        ++i;
        continue;
      }
    }
    out += static_cast<char>(byte);
  }
}

// Bytes of the sequence proper after ESC [: parameters 30h-3Fh (digits, ";",
// ">", "?"), intermediates 20h-2Fh, and the final byte 40h-7Eh that ends it.
bool IsSequenceBody(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

bool IsUtf8Continuation(char byte) { return (static_cast<uint8_t>(byte) & 0xC0) == 0x80; }

// The length of text without a UTF-8 character cut off at its end.
size_t WholeCharactersLength(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && IsUtf8Continuation(text[start - 1])) --start;
  if (start == 0) return text.size();
  const uint8_t lead = static_cast<uint8_t>(text[start - 1]);
  const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return start - 1 + length <= text.size() ? text.size() : start - 1;
}

}  // namespace

std::string ControlPicture(uint8_t byte) {
  std::string out;
  AppendUtf8(byte == 0x7F ? char32_t{0x2421} : char32_t{0x2400} + byte, out);
  return out;
}

void HeldOutput::Append(std::string_view bytes) {
  if (leftOut_ == 0 && tail_.empty() && head_.size() < headLimit_) {
    const size_t room = headLimit_ - head_.size();
    head_.append(bytes.substr(0, room));
    bytes.remove_prefix(std::min(room, bytes.size()));
    if (bytes.empty()) return;
    // The head ends on a whole character; the rest of it starts the tail.
    const size_t whole = WholeCharactersLength(head_);
    tail_.assign(head_, whole);
    head_.resize(whole);
  }
  tail_.append(bytes);
  if (tail_.size() > 2 * tailLimit_) {
    size_t drop = tail_.size() - tailLimit_;
    while (drop < tail_.size() && IsUtf8Continuation(tail_[drop])) ++drop;
    leftOut_ += drop;
    tail_.erase(0, drop);
  }
}

std::string HeldOutput::Take() {
  std::string out = std::move(head_);
  if (leftOut_ > 0) {
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "[... " + std::to_string(leftOut_) + " bytes of output left out ...]\n";
  }
  out += tail_;
  head_.clear(), tail_.clear();
  leftOut_ = 0;
  return out;
}

std::string TranscriptFilter::Feed(std::string_view dosBytes) {
  std::string out;
  for (char c : dosBytes) TakeByte(static_cast<uint8_t>(c), out);
  FlushText(out, /*moreMayFollow=*/true);
  return out;
}

std::string TranscriptFilter::Finish() {
  std::string out;
  switch (state_) {
    case State::kText: break;
    case State::kCarriageReturn: out += ControlPicture(kCr); break;
    case State::kEscape:
    case State::kControlSequence:
    case State::kCursorPosition: AbandonSequence(out); break;
  }
  state_ = State::kText;
  // A lead byte left without its second byte converts to U+FFFD.
  if (!text_.empty()) AppendWithoutC1(sjis::ToUtf8(text_), out);
  text_.clear();
  return out;
}

void TranscriptFilter::TakeByte(uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kText:
      TakeTextByte(byte, out);
      return;
    case State::kCarriageReturn:
      state_ = State::kText;
      if (byte != kLf) out += ControlPicture(kCr);
      TakeTextByte(byte, out);
      return;
    case State::kEscape:
      if (byte == '[') {
        sequence_.assign(1, '[');
        state_ = State::kControlSequence;
      } else if (byte == '*') {
        state_ = State::kText;  // ESC *: clear screen
      } else if (byte == '=') {
        state_ = State::kCursorPosition;  // ESC = row column
        sequence_.assign(1, '=');
      } else {
        // No sequence starts here: the ESC is shown and the byte taken as it is.
        out += ControlPicture(kEsc);
        state_ = State::kText;
        TakeTextByte(byte, out);
      }
      return;
    case State::kControlSequence:
      if (IsFinalByte(byte)) {
        sequence_.clear();
        state_ = State::kText;
      } else if (IsSequenceBody(byte)) {
        if (sequence_.size() < kLongestSequence) sequence_ += static_cast<char>(byte);
      } else {
        AbandonSequence(out);
        TakeTextByte(byte, out);
      }
      return;
    case State::kCursorPosition:
      sequence_ += static_cast<char>(byte);
      if (sequence_.size() == 3) {
        sequence_.clear();
        state_ = State::kText;
      }
      return;
  }
}

void TranscriptFilter::TakeTextByte(uint8_t byte, std::string& out) {
  if (!IsControl(byte)) {
    text_ += static_cast<char>(byte);
    return;
  }
  FlushText(out, /*moreMayFollow=*/false);
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == kCr) {
    state_ = State::kCarriageReturn;
  } else if (byte == kLf || byte == kTab) {
    out += static_cast<char>(byte);
  } else {
    out += ControlPicture(byte);
  }
}

// Converts the printable bytes gathered so far. A lead byte at the end is
// held back while its second byte may still come in the next write; before a
// control byte it stays alone and converts to U+FFFD.
void TranscriptFilter::FlushText(std::string& out, bool moreMayFollow) {
  if (text_.empty()) return;
  size_t complete = 0;
  while (complete < text_.size()) {
    const size_t width = sjis::IsLeadByte(static_cast<uint8_t>(text_[complete])) ? 2 : 1;
    if (complete + width > text_.size()) break;
    complete += width;
  }
  const size_t take = moreMayFollow ? complete : text_.size();
  AppendWithoutC1(sjis::ToUtf8(std::string_view(text_).substr(0, take)), out);
  text_.erase(0, take);
}

// An escape sequence that broke off: its bytes are shown as they came.
void TranscriptFilter::AbandonSequence(std::string& out) {
  out += ControlPicture(kEsc);
  for (char c : sequence_) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (IsControl(byte)) {
      out += ControlPicture(byte);
    } else {
      out += c;
    }
  }
  sequence_.clear();
  state_ = State::kText;
}

}  // namespace host
