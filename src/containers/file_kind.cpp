/*
 * Splits any disk image choice off the argument, then tries the remaining path against one kind
 * after another; the first match wins.
 */
#include "file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "picture_signatures.h"

namespace containers {

namespace {

bool IsRegularFile(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool BeginsWithPicture(const std::string& hostPath) {
  // The path may have become a FIFO since the stat; O_NONBLOCK keeps the open from waiting for a
  // writer.
  const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t start[format::kPictureProbeBytes];
  const ssize_t got = read(fd, start, sizeof start);
  close(fd);
  // An empty file or failed read is no picture; a short file is judged by the bytes it has.
  return got > 0 && format::BeginsWithPictureSignature(start, static_cast<size_t>(got));
}

FileKind KindOf(const std::string& argument, const std::string& hostPath) {
  if (!IsRegularFile(hostPath)) return FileKind::kNothing;
  if (BeginsWithPicture(hostPath)) return FileKind::kPicture;
  if (IsDiskImage(hostPath)) return FileKind::kDiskImage;
  if (hostPath == argument && IsArchive(hostPath)) return FileKind::kArchive;
  // Asked last, since a self-extracting archive is a DOS program too.
  return IsDosProgram(hostPath) ? FileKind::kDosProgram : FileKind::kNothing;
}

}  // namespace

FileWhat WhatFileIs(const std::string& argument) {
  FileWhat what;
  what.choice = SplitDiskImageChoice(argument, &what.hostPath);
  what.kind = KindOf(argument, what.hostPath);
  return what;
}

}  // namespace containers
