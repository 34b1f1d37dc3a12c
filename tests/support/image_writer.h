// The tests' disk image writer: FAT volumes made by Debian's dosfstools and
// mtools, wrapped in the containers PC-98 emulators use (FDI, HDI, D88,
// NFD r0, NHD) and in a PC-98 partition table; and a small FAT editor to damage
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image_writer {

using Bytes = std::vector<uint8_t>;

struct Geometry {
  uint32_t sectorSize;
  uint32_t sectorsPerTrack;
  uint32_t heads;
  uint32_t cylinders;
  uint64_t Bytes() const { return uint64_t{sectorSize} * sectorsPerTrack * heads * cylinders; }
};

constexpr Geometry k2HD{1024, 8, 2, 77};     // 1.23 MB
constexpr Geometry k144{512, 18, 2, 80};     // 1.44 MB
constexpr Geometry kHardDisk{512, 17, 8, 0}; // cylinders chosen by the test

// A file to put on a volume: its DOS path ("PICS/A.MAG") and contents.
struct VolumeFile {
  std::string path;
  Bytes contents;
  bool directory = false;
};

// Makes a FAT volume of `bytes` bytes with mkfs.fat (its options, e.g.
// "-F 12 -S 1024 ...") in a scratch directory and copies the files onto it
// in order with mtools; the files' times are 1995-05-09 06:13:20 (UTC).
Bytes MakeFatVolume(const std::string& scratch, uint64_t bytes, const std::string& mkfsOptions,
                    const std::vector<VolumeFile>& files);
// The options for the standard floppies.
extern const char* const k2HDOptions;
extern const char* const k144Options;

Bytes Fdi(const Bytes& raw, const Geometry& geometry, uint32_t driveType);
Bytes Hdi(const Bytes& raw, const Geometry& geometry);
// One disk of a D88 file; join several for a file of several disks. Each
// track's sectors are written in the order `interleave` gives (sector numbers
// from 1), as real disks store them out of order. Old writers kept 160
// track entries in the header instead of 164.
Bytes D88(const Bytes& raw, const Geometry& geometry, const std::vector<int>& interleave, size_t trackEntries = 164);
Bytes Nfd(const Bytes& raw, const Geometry& geometry);
// T98-Next's hard disk: a 512-byte header, then the sectors.
Bytes Nhd(const Bytes& raw, const Geometry& geometry);

// A partition of a PC-98 hard disk: its volume placed at a cylinder.
struct Partition {
  uint32_t startCylinder;
  uint32_t cylinders;
  uint8_t mid;  // 0xA0 | 0x20: bootable DOS
  uint8_t sid;  // 0x80 | 0x01 FAT12, 0x11 / 0x21 FAT16
  Bytes volume;
  std::string name;
};
// The whole disk: the IPL sector ("IPL1", 55AAh), the table, the volumes.
Bytes Pc98HardDisk(const Geometry& geometry, const std::vector<Partition>& partitions);

// Edits a FAT volume in place, by its boot sector's parameters.
class FatEditor {
 public:
  explicit FatEditor(Bytes* volume);
  // The 32-byte entry of the root directory with that blank-padded 8 + 3 name.
  uint8_t* RootEntry(const std::string& name11);
  uint32_t FirstCluster(const std::string& name11);
  uint32_t Fat(uint32_t cluster) const;
  // Sets a FAT entry in every FAT copy.
  void SetFat(uint32_t cluster, uint32_t value);
  // The first directory entry in a cluster.
  uint8_t* ClusterEntry(uint32_t cluster);

 private:
  uint8_t* FatAt(int copy);
  Bytes& v_;
  uint32_t sectorSize_, sectorsPerCluster_, reserved_, fats_, rootEntries_, fatSectors_;
  bool fat12_;
};

}  // namespace image_writer
