#include "mag_file.h"

#include <cstdint>

#include "dos.h"
#include "mag_header.h"
#include "picture_signatures.h"
#include "picture_state.h"
#include "show_mag_file.h"
#include "sjis.h"

namespace {

// The name line carries this much of the text; the rest gets a line of its own.
constexpr int kNameLineTextBytes = 24;

[[noreturn]] void Refuse(const char* message) {
  DosPrintf("%s", message);
  DosExit(1);
}

// Reads one byte, unbuffered; false at the end of the file. A read error
// ends the program like any other read.
bool ReadByte(int file, uint8_t* byte) { return ReadBlockOrExit(file, byte, 1) == 1; }

// Compares each byte as it arrives, so a file is refused on its first wrong
// byte. A file that ends inside the signature is no MAG file either.
void CheckSignature(int file) {
  for (size_t i = 0; i < format::kMagSignature.size(); ++i) {
    uint8_t byte = 0;
    if (!ReadByte(file, &byte) || byte != static_cast<uint8_t>(format::kMagSignature[i])) {
      Refuse(Sjis("知らないデータ形式です.\n"));
    }
  }
}

// Copies text bytes to standard output as they come, up to the 1Ah (not
// written) or the end of the file, at most limit bytes when limit > 0. Gives
// true when the text ended. The end of the file ends the text too, which
// keeps the unlimited stretch from running forever.
bool CopyText(int file, int limit) {
  // Counted wide: an unlimited comment may run past 2 GiB.
  for (int64_t copied = 0; limit <= 0 || copied < limit; ++copied) {
    uint8_t byte = 0;
    if (!ReadByte(file, &byte) || byte == kCommentEnd) return true;
    DosPutChar(byte);
  }
  return false;
}

// The first 24 bytes of text finish the name line; whatever follows them
// goes on a line of its own, which is empty for a shorter text.
void PrintText(int file) {
  const bool ended = CopyText(file, kNameLineTextBytes);
  DosPrintf("\n");
  if (!ended) CopyText(file, 0);
  DosPrintf("\n");
}

// Header and palette in one request over the current ones. A file that ends
// before all 80 bytes is refused as a failed read too: the rest would be the
// previous picture's header and palette, and drawing by them shows garbage.
void ReadHeaderAndPalette(int file) {
  const platform::DosReadResult result = DosRead(file, &currentPicture, sizeof currentPicture);
  if (result.error || result.count != sizeof currentPicture) {
    Refuse(Sjis("ヘッダの読み込みに失敗しました.\n"));
  }
  if (currentPicture.header.screenMode & kMode256Colours) {
    Refuse(Sjis("256色データには対応していません.\n"));
  }
}

}  // namespace

int OpenMagFile(const char* path) {
  const int file = DosOpen(path, platform::DosOpenMode::kBinary);
  if (file < 0) {
    DosPrintf(Sjis("[ %s ]がオープン出来ませんでした.\n"), path);
    DosExit(1);
  }
  DosPrintf("%s  : ", path);
  CheckSignature(file);
  PrintText(file);
  ReadHeaderAndPalette(file);
  return file;
}
