// A host file opened for reading at any offset, for the readers of archives
// and disk images: they read headers and sectors where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace containers {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False with the system's reason.
  bool Open(const std::string& hostPath, std::string* error);
  uint64_t Size() const { return size_; }
  // Reads exactly count bytes at offset; false when the file ends first or
  // the read fails.
  bool ReadAt(uint64_t offset, void* buffer, size_t count) const;
  // Reads up to count bytes at offset: the number read.
  size_t ReadSome(uint64_t offset, void* buffer, size_t count) const;

 private:
  int descriptor_ = -1;
  uint64_t size_ = 0;
};

}  // namespace containers
