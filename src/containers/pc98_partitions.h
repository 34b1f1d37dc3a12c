// The partition table of PC-98 hard disks: sector 0 holds the IPL, sector 1
// up to 16 entries of 32 bytes (8 on disks of 256-byte sectors).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disk_bytes.h"

namespace containers {

struct Pc98Partition {
  int number = 0;       // the place among the used entries, from 0
  uint8_t mid = 0;      // bit 7 bootable; 20h-2Fh DOS
  uint8_t sid = 0;      // bit 7 active; the file system in the low 7 bits
  uint64_t offset = 0;  // bytes from the start of the disk
  uint64_t size = 0;
  std::string name;     // as stored, blanks at the end dropped
  // An active DOS partition of FAT12 or FAT16.
  bool IsFat() const;
  // "FAT16", "NTFS", "sleeping", for messages.
  std::string What() const;
};

// The used entries of the disk's table in table order; false when the disk
// has no PC-98 partition table.
bool ReadPc98Partitions(const DiskBytes& disk, std::vector<Pc98Partition>* partitions);

}  // namespace containers
