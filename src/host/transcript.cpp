#include "transcript.h"

#include <algorithm>

#include "sjis.h"
#include "utf8.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// The C1 controls U+0080-U+009F would reach a terminal as controls even in
// UTF-8; whatever the conversion made of a byte, they come out as U+FFFD.
void AppendWithoutC1(std::string_view utf8, std::string& out) {
  size_t start = 0;
  for (size_t i = utf8.find('\xC2'); i != std::string_view::npos && i + 1 < utf8.size(); i = utf8.find('\xC2', i + 1)) {
    const uint8_t next = static_cast<uint8_t>(utf8[i + 1]);
    if (next >= 0x80 && next <= 0x9F) {
      out.append(utf8.data() + start, i - start);
      AppendUtf8(0xFFFD, out);
      start = i + 2;
    }
  }
  out.append(utf8.data() + start, utf8.size() - start);
}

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

void TranscriptFilter::FeedPieces(std::string_view dosBytes, std::string& out) {
  size_t i = 0;
  while (i < dosBytes.size()) {
    if (escape_.Reading()) {
      if (TakeSequenceByte(static_cast<uint8_t>(dosBytes[i]), out)) ++i;
      continue;
    }
    if (text_.empty()) {
      i += PassAscii(dosBytes.substr(i), out);
      if (i == dosBytes.size()) break;
    }
    size_t end = i;
    while (end < dosBytes.size() && IsTextByte(static_cast<uint8_t>(dosBytes[end]))) ++end;
    text_.append(dosBytes.data() + i, end - i);
    i = end;
    if (text_.size() >= kTextPiece) ConvertText(out, /*moreMayFollow=*/true);
    if (i < dosBytes.size()) {
      // A control byte ends the text before it: a lead byte left there
      // gets no second byte.
      ConvertText(out, /*moreMayFollow=*/false);
      TakeControl(static_cast<uint8_t>(dosBytes[i++]), out);
    }
  }
}

void TranscriptFilter::Drain(std::string& out) { ConvertText(out, /*moreMayFollow=*/true); }

void TranscriptFilter::Finish(std::string& out) {
  if (escape_.Reading()) AbandonSequence(out);
  ConvertText(out, /*moreMayFollow=*/false);
}

// Passes the ASCII at the start of bytes straight out, with CR LF as LF and
// a CR before anything else shown. Stops at a byte that needs converting or
// the filter's attention, or at a CR whose next byte is still to come; gives
// how many bytes it took.
size_t TranscriptFilter::PassAscii(std::string_view bytes, std::string& out) {
  size_t start = 0, i = 0;
  while (i < bytes.size()) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (PassesAsItIs(byte)) {
      ++i;
      continue;
    }
    if (byte != kCr || i + 1 == bytes.size()) break;
    out.append(bytes.data() + start, i - start);
    if (bytes[i + 1] == kLf) {
      out += '\n';
      i += 2;
    } else {
      out += ControlPicture(kCr);
      i += 1;
    }
    start = i;
  }
  out.append(bytes.data() + start, i - start);
  return i;
}

// One byte of an escape sequence. Gives false when the byte starts no
// sequence or breaks the one being read: what was read is shown, the filter
// is back in text, and the byte is to be taken as text. A sequence that
// ends is left out, whatever it says.
bool TranscriptFilter::TakeSequenceByte(uint8_t byte, std::string& out) {
  if (escape_.Take(byte) != text::ConsoleEscapeReader::Step::kBroken) return true;
  AbandonSequence(out);
  return false;
}

// A control byte other than LF, TAB and CR: ESC starts a sequence, every
// other one is shown.
void TranscriptFilter::TakeControl(uint8_t byte, std::string& out) {
  if (byte == kEsc) {
    escape_.Start();
  } else {
    out += ControlPicture(byte);
  }
}

// Converts the gathered text: ASCII as it is, CR LF as LF, the rest in runs
// through the Shift-JIS conversion. While moreMayFollow, a lead byte or a CR
// at the end stays held for the byte that decides it.
void TranscriptFilter::ConvertText(std::string& out, bool moreMayFollow) {
  const std::string_view text = text_;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) < 0x80) {
      size_t end = i;
      while (end < text.size() && static_cast<uint8_t>(text[end]) < 0x80 && text[end] != kCr) ++end;
      out.append(text.data() + i, end - i);
      i = end;
      if (i == text.size()) break;
      if (static_cast<uint8_t>(text[i]) >= 0x80) continue;
      // A CR.
      if (i + 1 < text.size()) {
        const bool lineEnd = text[i + 1] == kLf;
        out += lineEnd ? std::string("\n") : ControlPicture(kCr);
        i += lineEnd ? 2 : 1;
      } else if (moreMayFollow) {
        break;
      } else {
        out += ControlPicture(kCr);
        ++i;
      }
      continue;
    }
    // Bytes from 80h on, paired as the console pairs them: a lead byte with
    // the printable byte after it.
    size_t end = i;
    bool leadHeld = false;
    while (end < text.size() && static_cast<uint8_t>(text[end]) >= 0x80) {
      if (!sjis::IsLeadByte(static_cast<uint8_t>(text[end]))) {
        ++end;
      } else if (end + 1 < text.size()) {
        end += IsControl(static_cast<uint8_t>(text[end + 1])) ? 1 : 2;
      } else if (moreMayFollow) {
        leadHeld = true;
        break;
      } else {
        ++end;
      }
    }
    converted_.clear();
    sjis::AppendUtf8OfPairs(text.substr(i, end - i), &converted_);
    AppendWithoutC1(converted_, out);
    i = end;
    if (leadHeld) break;
  }
  text_.erase(0, i);
}

// An escape sequence that broke off: its bytes are shown as they came. Only
// the row byte of an ESC = the stream ended in can be 80h or above; it is
// text, converted as any.
void TranscriptFilter::AbandonSequence(std::string& out) {
  escape_.Stop();
  out += ControlPicture(kEsc);
  for (char c : escape_.Sequence()) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (IsControl(byte)) {
      out += ControlPicture(byte);
    } else if (byte < 0x80) {
      out += c;
    } else {
      text_ += c;
    }
  }
}

}  // namespace host
