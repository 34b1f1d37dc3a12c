// The host-side records behind DOS handles and directory searches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dos.h"

namespace platform {

struct DosOpenFile {
  DosOpenFile(int descriptor, DosOpenMode openMode) : fd(descriptor), mode(openMode) {}
  ~DosOpenFile();
  DosOpenFile(const DosOpenFile&) = delete;
  DosOpenFile& operator=(const DosOpenFile&) = delete;

  int fd;
  DosOpenMode mode;
  bool textEnded = false;  // text mode: the byte 1Ah has been met
  // Bytes read from the host and not yet delivered.
  std::array<uint8_t, 4096> buffer{};
  size_t start = 0, end = 0;
};

// One find-first: the matches as the directory held them at that moment.
struct Dos::Search {
  struct Match {
    std::string name;  // DOS name, upper-case Shift-JIS
    uint32_t size = 0;
    uint8_t attribute = 0;
  };
  std::vector<Match> matches;
};

}  // namespace platform
