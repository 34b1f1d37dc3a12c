#include "pc98_partitions.h"

#include <cstring>

#include "little_endian.h"

namespace containers {

namespace {

constexpr size_t kEntrySize = 32;

// The system id's file systems (low 7 bits).
constexpr uint8_t kFat12 = 0x01, kFat16Small = 0x11, kFat16 = 0x21;

// Sector 0 carries the NEC loader's mark or the boot signature in its last
// two bytes; a bare FAT volume there has neither in that form.
bool HasIplMark(const std::vector<uint8_t>& ipl) {
  const size_t size = ipl.size();
  return std::memcmp(&ipl[4], "IPL1", 4) == 0 || (ipl[size - 2] == 0x55 && ipl[size - 1] == 0xAA);
}

// Cylinder, head and sector (0-based sectors) to a sector number by the
// image's geometry.
uint64_t SectorOf(const uint8_t* chs, const DiskGeometry& geometry) {
  const uint64_t sector = chs[0], head = chs[1], cylinder = Word(chs + 2);
  return (cylinder * geometry.heads + head) * geometry.sectorsPerTrack + sector;
}

}  // namespace

bool Pc98Partition::IsFat() const {
  const uint8_t system = sid & 0x7F;
  return (sid & 0x80) && (mid & 0x7F) >= 0x20 && (mid & 0x7F) <= 0x2F &&
         (system == kFat12 || system == kFat16Small || system == kFat16);
}

std::string Pc98Partition::What() const {
  if (!(sid & 0x80)) return "a sleeping partition";
  switch (sid & 0x7F) {
    case kFat12: return "FAT12";
    case kFat16Small: case kFat16: return "FAT16";
    case 0x61: return "FAT32";
    case 0x31: return "NTFS";
    case 0x44: return "BSD";
    case 0x62: return "Linux";
    default: return "not a DOS partition";
  }
}

bool ReadPc98Partitions(const DiskBytes& disk, std::vector<Pc98Partition>* partitions) {
  partitions->clear();
  const DiskGeometry& geometry = disk.geometry;
  if (geometry.sectorSize < 256 || geometry.heads == 0 || geometry.sectorsPerTrack == 0) return false;
  std::vector<uint8_t> ipl(geometry.sectorSize), table(geometry.sectorSize);
  if (!disk.Read(0, ipl.data(), ipl.size()) || !HasIplMark(ipl)) return false;
  if (!disk.Read(geometry.sectorSize, table.data(), table.size())) return false;
  const size_t entries = geometry.sectorSize >= 512 ? 16 : 8;
  const uint64_t cylinderSectors = uint64_t{geometry.heads} * geometry.sectorsPerTrack;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* entry = &table[i * kEntrySize];
    if (entry[0] == 0 && entry[1] == 0) continue;
    if (Word(entry + 2) != 0) return false;  // no PC-98 entry has these set
    Pc98Partition partition;
    partition.number = static_cast<int>(partitions->size());
    partition.mid = entry[0];
    partition.sid = entry[1];
    const uint64_t start = SectorOf(entry + 8, geometry);
    // An end of head 0, sector 0 is the whole end cylinder.
    const uint64_t end = (entry[12] == 0 && entry[13] == 0) ? (Word(entry + 14) + uint64_t{1}) * cylinderSectors
                                                             : SectorOf(entry + 12, geometry) + 1;
    if (end <= start) return false;
    partition.offset = start * geometry.sectorSize;
    partition.size = (end - start) * geometry.sectorSize;
    partition.name.assign(reinterpret_cast<const char*>(entry + 16), 16);
    while (!partition.name.empty() && (partition.name.back() == ' ' || partition.name.back() == '\0')) {
      partition.name.pop_back();
    }
    partitions->push_back(partition);
  }
  return !partitions->empty();
}

}  // namespace containers
