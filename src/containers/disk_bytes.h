// A disk of a disk image as one run of bytes in sector order (cylinder,
// head, sector), whatever the container keeps around or between the
// sectors: what the partition table and the FAT reader address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "read_only_file.h"

namespace containers {

struct DiskGeometry {
  uint32_t sectorSize = 512;
  uint32_t sectorsPerTrack = 0;
  uint32_t heads = 0;
  uint32_t cylinders = 0;
};

class DiskBytes {
 public:
  virtual ~DiskBytes() = default;
  // Bytes of the disk, the sectors all present or not.
  virtual uint64_t Size() const = 0;
  // Reads exactly count bytes at offset; false for bytes past the end or in
  // a sector the image does not hold.
  virtual bool Read(uint64_t offset, void* buffer, size_t count) const = 0;
  // True when the image holds every byte of the range (without reading it).
  virtual bool Holds(uint64_t offset, uint64_t count) const = 0;

  // "FDI image", "D88 image, disk 2".
  std::string kind;
  DiskGeometry geometry;
  // A hard disk carries a partition table.
  bool hardDisk = false;
  // The file ends before the data its header declares (a download cut
  // short): what lies past its end is missing.
  bool cutShort = false;
};

// The sectors lie in order in the file from an offset (FDI, HDI, raw).
class LinearDisk : public DiskBytes {
 public:
  LinearDisk(std::shared_ptr<const ReadOnlyFile> file, uint64_t start, uint64_t size)
      : file_(std::move(file)), start_(start), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, void* buffer, size_t count) const override {
    return offset <= size_ && count <= size_ - offset && file_->ReadAt(start_ + offset, buffer, count);
  }
  bool Holds(uint64_t offset, uint64_t count) const override {
    return offset <= size_ && count <= size_ - offset && start_ + offset + count <= file_->Size();
  }

 private:
  std::shared_ptr<const ReadOnlyFile> file_;
  uint64_t start_;
  uint64_t size_;
};

// Each sector lies where the container's sector headers put it (D88, NFD).
class MappedDisk : public DiskBytes {
 public:
  static constexpr uint64_t kMissing = ~uint64_t{0};

  MappedDisk(std::shared_ptr<const ReadOnlyFile> file, std::vector<uint64_t> sectorOffsets)
      : file_(std::move(file)), sectors_(std::move(sectorOffsets)) {}
  uint64_t Size() const override { return sectors_.size() * uint64_t{geometry.sectorSize}; }
  bool Read(uint64_t offset, void* buffer, size_t count) const override;
  bool Holds(uint64_t offset, uint64_t count) const override;

 private:
  std::shared_ptr<const ReadOnlyFile> file_;
  std::vector<uint64_t> sectors_;  // file offset of each sector's data, or kMissing
};

}  // namespace containers
