/*
 * Opens a regular host file, keeps the size it had then, and serves positioned reads: ReadAt
 * checks the range against that size, then has ReadSome gather the bytes.
 */
#include "read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace containers {

ReadOnlyFile::~ReadOnlyFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool ReadOnlyFile::Open(const std::string& hostPath, std::string* error) {
  descriptor_ = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // ReadAt's bounds rest on st_size, which is a byte length for regular files but not for devices
  // or pipes.
  if (!S_ISREG(status.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  size_ = static_cast<uint64_t>(status.st_size);
  return true;
}

size_t ReadOnlyFile::ReadSome(uint64_t offset, void* buffer, size_t count) const {
  size_t done = 0;
  while (done < count) {
    const ssize_t got = pread(descriptor_, static_cast<char*>(buffer) + done, count - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // End of file and a failed read both stop here, leaving a short count.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

bool ReadOnlyFile::ReadAt(uint64_t offset, void* buffer, size_t count) const {
  // Subtracting after the offset check cannot wrap: with size 100, 20 bytes at 90 fail as 20 > 10.
  return offset <= size_ && count <= size_ - offset && ReadSome(offset, buffer, count) == count;
}

}  // namespace containers
