// The places DOS files can live, behind one small interface: a host folder,
// a stored tree (an archive or a disk image), or a chosen set of files. The
// DOS layer walks paths, lists directories and opens files through it and
// never knows which kind it has. Every volume is read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A place in a volume: the volume's own key of each directory (and, last,
// of the file) from the volume's root. The root is the empty place.
using VolumePlace = std::vector<std::string>;

// One entry of a directory as DOS lists it.
struct VolumeEntry {
  std::string key;          // what the volume knows the entry by (a place's step)
  std::string name;         // DOS name, Shift-JIS 8.3, upper-case
  bool directory = false;   // else a regular file
  uint8_t attribute = 0;    // DOS attribute bits (read-only, hidden, ...)
  uint32_t size = 0;
  uint16_t dosDate = 0;     // the time DOS shows, 0 when the volume has none
  uint16_t dosTime = 0;
};

// A file open for reading, read in order from its start.
class VolumeFile {
 public:
  virtual ~VolumeFile() = default;
  // Up to count bytes: the number read, 0 at the end, -1 when the read failed.
  virtual int64_t Read(void* buffer, size_t count) = 0;
};

class Volume {
 public:
  virtual ~Volume() = default;

  // Where a path without a leading separator starts on this volume.
  virtual VolumePlace CurrentDirectory() { return {}; }
  // The key of the entry of a directory whose DOS name is dosName
  // (upper-case Shift-JIS); false when there is none.
  virtual bool Find(const VolumePlace& directory, const std::string& dosName, std::string* key) = 0;
  // The directories and regular files of a directory, in the volume's order;
  // false when the place is no directory that can be read.
  virtual bool List(const VolumePlace& directory, std::vector<VolumeEntry>* entries) = 0;
  // nullptr when the place is no regular file that can be read.
  virtual std::unique_ptr<VolumeFile> Open(const VolumePlace& file) = 0;
  // The host path of a place on a volume that is a host folder; empty on
  // every other kind.
  virtual std::string HostPathOf(const VolumePlace&) { return {}; }
};

}  // namespace platform
