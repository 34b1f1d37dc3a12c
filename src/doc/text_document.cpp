#include "text_document.h"

#include <cstdint>

#include "dos.h"
#include "sjis.h"

namespace {

// A piece is a line up to and including its newline, cut after 80 bytes;
// the buffer holds one piece and its terminating zero.
constexpr int kPieceBuffer = 81;

// count is a signed 16-bit number, so a document keeps at most this many
// lines, line 0 (the path) included; reading stops there, and the rest of
// a larger file is neither read nor shown.
constexpr int16_t kMaxLines = INT16_MAX;

}  // namespace

TextDocument::TextDocument(const char* path) : StringList(path), pageHeight(24) {
  // Text mode drops every carriage return and ends the text at the byte 1Ah.
  const int handle = DosOpen(path, platform::DosOpenMode::kText);
  if (handle < 0) {
    Append(Sjis("○ テキストファイルが見つかりません．○"));
    return;
  }
  char piece[kPieceBuffer];
  while (Count() < kMaxLines && DosReadLine(handle, piece, kPieceBuffer) != nullptr) Append(piece);
  DosClose(handle);
}
