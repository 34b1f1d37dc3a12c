// The host-side records behind DOS handles and directory searches.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos.h"
#include "dos_volume.h"

namespace platform {

struct DosOpenFile {
  DosOpenFile(std::unique_ptr<VolumeFile> opened, DosOpenMode openMode)
      : source(std::move(opened)), mode(openMode) {}

  std::unique_ptr<VolumeFile> source;
  DosOpenMode mode;
  bool textEnded = false;  // text mode: the byte 1Ah has been met
  // Bytes read from the host and not yet delivered.
  std::array<uint8_t, 4096> buffer{};
  size_t start = 0, end = 0;
};

// A resolved DOS path: the drive's volume and the place on it.
struct Dos::Location {
  Volume* volume = nullptr;
  VolumePlace place;
};

// One find-first: the matches as the directory held them at that moment.
struct Dos::Search {
  struct Match {
    std::string name;  // DOS name, upper-case Shift-JIS
    uint32_t size = 0;
    uint8_t attribute = 0;
    uint16_t date = 0, time = 0;
  };
  std::vector<Match> matches;
  size_t delivered = 0;  // how many the program has been given
};

}  // namespace platform
