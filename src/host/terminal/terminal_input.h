// The keyboard as a terminal reports it, decoded to PC-98 keys: plain bytes
// and the characters of the terminal's charset through the PC-98
// keyboard's table, the escape sequences of the cursor, edit, function and
// keypad keys (xterm, VT220, rxvt and the Linux console forms) to their
// PC-98 keys. Replies of the terminal to queries, sequences that name no
// key and bytes that are no character of the charset are dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host_port.h"
#include "locale_charset.h"

namespace host::terminal {

struct TerminalInput {
  // kInterrupt: Ctrl-C, raw mode's SIGINT; kSuspend: Ctrl-Z, its SIGTSTP.
  enum class Kind { kKey, kInterrupt, kSuspend };
  Kind kind = Kind::kKey;
  platform::KeyPress key;
};

class InputDecoder {
 public:
  explicit InputDecoder(TerminalCharset charset = TerminalCharset::kUtf8) : charset_(charset) {}
  // The terminal's charset, once it is known: what it sends from now on is
  // read in it.
  void Reads(TerminalCharset charset) { charset_ = charset; }

  // Decodes what these bytes complete; an unfinished sequence is held.
  std::vector<TerminalInput> Feed(std::string_view bytes);
  // True while a sequence waits for its rest. A lone ESC is the ESC key only
  // once no more bytes have come for a moment.
  bool Waiting() const { return !held_.empty(); }
  // No more bytes came: a held ESC is the ESC key, an unfinished sequence
  // is dropped.
  std::vector<TerminalInput> Expire();

 private:
  // Decodes from the front of held_; the number of bytes taken, or 0 when
  // the front is an unfinished sequence.
  size_t DecodeOne(std::vector<TerminalInput>& out) const;

  TerminalCharset charset_;
  std::string held_;
};

}  // namespace host::terminal
