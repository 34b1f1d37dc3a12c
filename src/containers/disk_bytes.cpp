/*
 * Turns disk offsets into file positions through the sector table, one sector at a time, for
 * reading a range or checking its presence.
 */
#include "disk_bytes.h"

#include <algorithm>

namespace containers {

bool MappedDisk::Read(uint64_t offset, void* buffer, size_t count) const {
  const uint64_t sectorSize = geometry.sectorSize;
  if (offset > Size() || count > Size() - offset) return false;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const uint64_t sector = offset / sectorSize;
    const uint64_t within = offset % sectorSize;
    // With 512-byte sectors, 600 bytes at offset 500 go as 12, 512 and 76.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, sectorSize - within));
    // A failure here leaves earlier pieces in the buffer.
    if (sectors_[sector] == kMissing || !file_->ReadAt(sectors_[sector] + within, out, piece)) return false;
    out += piece;
    offset += piece;
    count -= piece;
  }
  return true;
}

bool MappedDisk::Holds(uint64_t offset, uint64_t count) const {
  const uint64_t sectorSize = geometry.sectorSize;
  if (offset > Size() || count > Size() - offset) return false;
  // Without the count test, an empty range starting inside a sector would still check that sector.
  for (uint64_t sector = offset / sectorSize; count > 0 && sector * sectorSize < offset + count; ++sector) {
    if (sectors_[sector] == kMissing || sectors_[sector] + sectorSize > file_->Size()) return false;
  }
  return true;
}

}  // namespace containers
