// statx for a C library that lacks it (emscripten's, for the web build):
// the fields the directory search reads, filled by fstatat. Such a file
// system keeps no birth time, so STATX_BTIME never comes back and the
// search orders by modification time. Elsewhere this adds nothing.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#if defined(__EMSCRIPTEN__) && !defined(STATX_BTIME)

#include <cstdint>

inline constexpr unsigned STATX_TYPE = 0x1;
inline constexpr unsigned STATX_MODE = 0x2;
inline constexpr unsigned STATX_MTIME = 0x40;
inline constexpr unsigned STATX_SIZE = 0x200;
inline constexpr unsigned STATX_BTIME = 0x800;

struct statx_timestamp {
  int64_t tv_sec;
  uint32_t tv_nsec;
};

struct statx {
  uint32_t stx_mask;
  uint32_t stx_mode;
  uint64_t stx_size;
  struct statx_timestamp stx_btime;
  struct statx_timestamp stx_mtime;
};

inline int statx(int directory, const char* path, int flags, unsigned, struct statx* out) {
  struct stat status {};  // the C library may fill only the low half of the times
  if (fstatat(directory, path, &status, flags & AT_SYMLINK_NOFOLLOW) != 0) return -1;
  out->stx_mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
  out->stx_mode = status.st_mode;
  out->stx_size = static_cast<uint64_t>(status.st_size);
  out->stx_btime = {};
  out->stx_mtime = {status.st_mtim.tv_sec, static_cast<uint32_t>(status.st_mtim.tv_nsec)};
  return 0;
}

#endif
