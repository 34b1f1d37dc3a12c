#include "file_list.h"

#include <cstring>

#include "dos.h"
#include "sjis.h"

namespace {

// Ordinary files only: read-only and archived ones match as well, hidden and
// system files, directories and volume labels do not.
constexpr uint8_t kOrdinaryFiles = 0;

[[noreturn]] void FailForMemory() {
  DosPrintf("%s", Sjis("ファイルネーム用メモリの確保に失敗しました.\n"));
  DosExit(1);
}

}  // namespace

FileList::FileList(const char* pattern, int16_t topRow, int16_t rowsPerColumn, int16_t columnsPerPage,
                   int16_t columnWidth)
    : topRow(topRow), rowsPerColumn(rowsPerColumn), columnsPerPage(columnsPerPage), columnWidth(columnWidth) {
  if (!DosFindFirst(pattern, kOrdinaryFiles, &searchRecord)) {
    DosPrintf(Sjis("[ %s ] が見つかりません.\n"), pattern);
    DosExit(1);
  }
  int16_t count = 0;
  for (;;) {
    char* block = static_cast<char*>(DosAlloc(kNameBlockBytes));
    if (block == nullptr) FailForMemory();
    // A DOS name is at most 12 characters; the block is zero-filled, so the
    // bounded copy always leaves a terminating NUL.
    std::strncpy(block, searchRecord.name, kNameBlockBytes - 1);
    names[count] = block;
    ++count;
    names[count] = nullptr;
    // A full table ends the search: further matches are dropped unasked.
    if (count == kMaxNames) break;
    if (!DosFindNext(&searchRecord)) break;
  }
  lastIndex = static_cast<int16_t>(count - 1);
  pos = 0;
}

FileList::~FileList() {
  for (int i = 0; names[i] != nullptr; ++i) DosFree(names[i]);
}

const char* FileList::SetPos(int16_t index) {
  if (index < 0 || index > lastIndex) {
    DosPrintf("%s", Sjis("Error! in FileList::SetPos\n"));
    DosExit(1);
  }
  pos = index;
  return names[pos];
}

const char* FileList::Next() {
  // Past the last name pos rests at lastIndex + 1, the null slot, so that
  // Prev goes back to the last name.
  if (pos <= lastIndex) ++pos;
  return names[pos];
}

const char* FileList::Prev() {
  if (pos > 0) --pos;
  return names[pos];
}
