// The list of image file names that match the command line's pattern, in the
// order the directory search delivers them, with the current position and the
// layout numbers of the file select grid.
#pragma once

#include <cstdint>

#include "dos.h"

class FileList {
 public:
  static constexpr int kMaxNames = 1024;
  static constexpr int kNameBlockBytes = 15;

  // Builds the list or ends the program: no match, or no storage for a name.
  FileList(const char* pattern, int16_t topRow, int16_t rowsPerColumn, int16_t columnsPerPage,
           int16_t columnWidth);
  ~FileList();
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  const char* SetPos(int16_t index);
  const char* Next();
  const char* Prev();
  // The file select mode: the names in a grid; gives the chosen name (and
  // makes it the current position) or nullptr.
  const char* Select();
  void DrawPage(int16_t page);

  int16_t LastIndex() const { return lastIndex; }
  int16_t Pos() const { return pos; }
  const char* NameAt(int16_t index) const { return names[index]; }

 private:
  platform::DosFindRecord searchRecord;
  char* names[kMaxNames + 1] = {};
  int16_t topRow;
  int16_t rowsPerColumn;
  int16_t columnsPerPage;
  int16_t columnWidth;
  int16_t lastIndex = -1;
  int16_t pos = 0;
};
