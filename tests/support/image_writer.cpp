/*
 * Builds floppy and hard disk images in memory for the tests. MakeFatVolume has mkfs.fat and
 * mtools make a real FAT volume; the container functions then put raw sectors, ordered by
 * cylinder, head and sector, behind or between the headers of a disk image format. Pc98HardDisk
 * sets volumes into a partitioned disk instead, whose bytes can go through the same containers.
 * FatEditor works on a finished volume, finding its FATs, root directory and clusters from the
 * boot sector. Numbers in the headers are little-endian throughout.
 */
#include "image_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "volume_fixtures.h"

namespace image_writer {

namespace {

// Stores the low 16 bits and drops the rest. Writing byte by byte keeps the result independent of
// the host's byte order and of alignment.
void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

void Append(Bytes* out, const Bytes& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

// The 32-byte header that FDI and HDI share, padded to 4096 bytes.
Bytes AnexHeader(uint32_t type, uint32_t dataSize, const Geometry& geometry) {
  Bytes header(4096, 0);
  Put32(&header[4], type);
  // The header's own size, which must equal the buffer's, since callers append the sectors
  // directly behind it.
  Put32(&header[8], 4096);
  Put32(&header[12], dataSize);
  Put32(&header[16], geometry.sectorSize);
  Put32(&header[20], geometry.sectorsPerTrack);
  Put32(&header[24], geometry.heads);
  Put32(&header[28], geometry.cylinders);
  return header;
}

// The smallest n for which 128 << n reaches the sector size: 512 gives 2, 1024 gives 3.
int SizeCode(uint32_t sectorSize) {
  int n = 0;
  while ((128u << n) < sectorSize) ++n;
  return n;
}

}  // namespace

const char* const k2HDOptions = "-F 12 -S 1024 -s 1 -f 2 -r 192 -R 1 -M 0xFE -g 2/8";
const char* const k144Options = "-F 12 -S 512 -s 1 -f 2 -r 224 -R 1 -M 0xF0 -g 2/18";

// The size goes to mkfs.fat in KiB, so a remainder below 1024 bytes is lost. Files are copied in
// the order given; a directory must therefore stand before the files inside it.
Bytes MakeFatVolume(const std::string& scratch, uint64_t bytes, const std::string& mkfsOptions,
                    const std::vector<VolumeFile>& files) {
  using volume_fixture::Quoted;
  using volume_fixture::RunCommand;
  const std::string image = scratch + "/volume.img";
  // With -C mkfs.fat creates the image itself, so one left by an earlier call in the same scratch
  // directory has to go first.
  RunCommand("rm -f " + Quoted(image));
  EXPECT_EQ(RunCommand("mkfs.fat -C " + mkfsOptions + " " + Quoted(image) + " " + std::to_string(bytes / 1024) +
                       " >/dev/null"),
            0);
  for (const VolumeFile& file : files) {
    const std::string target = Quoted("::/" + file.path);
    if (file.directory) {
      EXPECT_EQ(RunCommand("MTOOLS_SKIP_CHECK=1 mmd -i " + Quoted(image) + " " + target), 0) << file.path;
      continue;
    }
    const std::string source = scratch + "/member";
    volume_fixture::WriteFile(source, file.contents);
    // mcopy -m carries this time into the directory entry, which makes it the same on every run.
    // The seconds are even because FAT counts them in twos.
    RunCommand("touch -d '1995-05-09 06:13:20' " + Quoted(source));
    EXPECT_EQ(RunCommand("MTOOLS_SKIP_CHECK=1 mcopy -m -i " + Quoted(image) + " " + Quoted(source) + " " + target), 0)
        << file.path;
  }
  return volume_fixture::ReadFile(image);
}

Bytes Fdi(const Bytes& raw, const Geometry& geometry, uint32_t driveType) {
  Bytes out = AnexHeader(driveType, static_cast<uint32_t>(raw.size()), geometry);
  Append(&out, raw);
  return out;
}

Bytes Hdi(const Bytes& raw, const Geometry& geometry) {
  Bytes out = AnexHeader(0, static_cast<uint32_t>(raw.size()), geometry);
  Append(&out, raw);
  return out;
}

// interleave lists the 1-based sector numbers in the order they are stored on each track.
// trackEntries must be at least the number of tracks; entries beyond them stay 0.
Bytes D88(const Bytes& raw, const Geometry& geometry, const std::vector<int>& interleave, size_t trackEntries) {
  const size_t tracks = geometry.cylinders * geometry.heads;
  Bytes out(0x20 + 4 * trackEntries, 0);
  std::memcpy(&out[0], "ZEDEZO TEST", 11);
  out[0x1B] = 0x20;  // 2HD
  for (size_t t = 0; t < tracks; ++t) {
    // Taken before the track's sectors are appended, so the size so far is the track's offset.
    // With 164 entries the first is 32 + 656 = 688.
    Put32(&out[0x20 + 4 * t], static_cast<uint32_t>(out.size()));
    for (const int r : interleave) {
      Bytes sector(16, 0);
      sector[0] = static_cast<uint8_t>(t / geometry.heads);
      sector[1] = static_cast<uint8_t>(t % geometry.heads);
      sector[2] = static_cast<uint8_t>(r);
      sector[3] = static_cast<uint8_t>(SizeCode(geometry.sectorSize));
      Put16(&sector[4], geometry.sectorsPerTrack);
      Put16(&sector[0x0E], geometry.sectorSize);
      Append(&out, sector);
      // Finds the data by sector number, not by place in the interleave. With 2 heads and 8
      // sectors of 1024 bytes, track 3 (cylinder 1, head 1) and r = 2 give (24 + 1) * 1024 =
      // 25600.
      const size_t from = (t * geometry.sectorsPerTrack + r - 1) * geometry.sectorSize;
      out.insert(out.end(), raw.begin() + from, raw.begin() + from + geometry.sectorSize);
    }
  }
  // The total size is known only once every track is in.
  Put32(&out[0x1C], static_cast<uint32_t>(out.size()));
  return out;
}

// The id table has room for 163 tracks of 26 sectors: 0x120 + 163 * 26 * 16 + 16 = 0x10A10. Sector
// data follows in the order of the ids, which is why they simply count up as raw does.
Bytes Nfd(const Bytes& raw, const Geometry& geometry) {
  constexpr size_t kSlots = 26, kIdSize = 16, kIdsAt = 0x120, kHeaderSize = 0x10A10;
  Bytes out(kHeaderSize, 0);
  std::memcpy(&out[0], "T98FDDIMAGE.R0", 15);
  Put32(&out[0x110], kHeaderSize);
  out[0x115] = static_cast<uint8_t>(geometry.heads);
  const size_t tracks = geometry.cylinders * geometry.heads;
  for (size_t t = 0; t < 163; ++t) {
    for (size_t slot = 0; slot < kSlots; ++slot) {
      uint8_t* id = &out[kIdsAt + (t * kSlots + slot) * kIdSize];
      if (t >= tracks || slot >= geometry.sectorsPerTrack) {
        // Unused slots need a mark, as zeros would read as cylinder 0, head 0.
        id[0] = 0xFF;
        continue;
      }
      id[0] = static_cast<uint8_t>(t / geometry.heads);
      id[1] = static_cast<uint8_t>(t % geometry.heads);
      id[2] = static_cast<uint8_t>(slot + 1);
      id[3] = static_cast<uint8_t>(SizeCode(geometry.sectorSize));
      id[4] = 1;  // MFM
      id[10] = geometry.sectorSize == 1024 ? 0x90 : 0x30;
    }
  }
  Append(&out, raw);
  return out;
}

Bytes Nhd(const Bytes& raw, const Geometry& geometry) {
  // Sized at once: GCC 12 mistakes an append to the 512-byte header for a
  // write past its end.
  Bytes out(512 + raw.size(), 0);
  std::memcpy(&out[0], "T98HDDIMAGE.R0", 15);
  Put32(&out[0x110], 512);
  Put32(&out[0x114], geometry.cylinders);
  Put16(&out[0x118], geometry.heads);
  Put16(&out[0x11A], geometry.sectorsPerTrack);
  Put16(&out[0x11C], geometry.sectorSize);
  std::copy(raw.begin(), raw.end(), out.begin() + 512);
  return out;
}

// Sector 0 holds the boot signatures and sector 1 the partition table, so partitions must start at
// cylinder 1 or later to leave both intact.
Bytes Pc98HardDisk(const Geometry& geometry, const std::vector<Partition>& partitions) {
  const uint64_t cylinderBytes = uint64_t{geometry.sectorSize} * geometry.sectorsPerTrack * geometry.heads;
  Bytes disk(geometry.Bytes(), 0);
  std::memcpy(&disk[4], "IPL1", 4);
  disk[geometry.sectorSize - 2] = 0x55;
  disk[geometry.sectorSize - 1] = 0xAA;
  for (size_t i = 0; i < partitions.size(); ++i) {
    const Partition& p = partitions[i];
    uint8_t* entry = &disk[geometry.sectorSize + 32 * i];
    entry[0] = p.mid;
    entry[1] = p.sid;
    Put16(entry + 6, p.startCylinder);   // IPL at the partition's start
    Put16(entry + 10, p.startCylinder);  // start: sector 0, head 0
    entry[12] = static_cast<uint8_t>(geometry.sectorsPerTrack - 1);
    entry[13] = static_cast<uint8_t>(geometry.heads - 1);
    // The end cylinder is inclusive: 10 cylinders from 1 end at 10.
    Put16(entry + 14, p.startCylinder + p.cylinders - 1);
    std::memset(entry + 16, ' ', 16);
    std::memcpy(entry + 16, p.name.data(), std::min<size_t>(p.name.size(), 16));
    EXPECT_LE(p.volume.size(), p.cylinders * cylinderBytes);
    std::copy(p.volume.begin(), p.volume.end(), disk.begin() + p.startCylinder * cylinderBytes);
  }
  return disk;
}

FatEditor::FatEditor(Bytes* volume) : v_(*volume) {
  sectorSize_ = Get16(&v_[11]);
  sectorsPerCluster_ = v_[13];
  reserved_ = Get16(&v_[14]);
  fats_ = v_[16];
  rootEntries_ = Get16(&v_[17]);
  fatSectors_ = Get16(&v_[22]);
  // A zero 16-bit sector count means that the count is in the 32-bit field at 32.
  const uint32_t total = Get16(&v_[19]) ? Get16(&v_[19]) : Get16(&v_[32]) | Get16(&v_[34]) << 16;
  const uint32_t data = reserved_ + fats_ * fatSectors_ + (rootEntries_ * 32 + sectorSize_ - 1) / sectorSize_;
  // The cluster count alone decides the FAT type. 1232 sectors less 11 for boot, FATs and root
  // leave 1221 one-sector clusters: FAT12.
  fat12_ = (total - data) / sectorsPerCluster_ < 4085;
}

uint8_t* FatEditor::FatAt(int copy) { return &v_[(reserved_ + copy * fatSectors_) * sectorSize_]; }

// name11 is the name as stored on disk, 8 + 3 characters padded with spaces and without a dot. A
// missing name fails the test and yields the first entry, so callers still get a usable pointer.
uint8_t* FatEditor::RootEntry(const std::string& name11) {
  uint8_t* root = &v_[(reserved_ + fats_ * fatSectors_) * sectorSize_];
  for (uint32_t i = 0; i < rootEntries_; ++i) {
    if (std::memcmp(root + 32 * i, name11.data(), 11) == 0) return root + 32 * i;
  }
  ADD_FAILURE() << "no root entry " << name11;
  return root;
}

uint32_t FatEditor::FirstCluster(const std::string& name11) { return Get16(RootEntry(name11) + 26); }

// Reads the first FAT copy only. FAT12 entries take a byte and a half: cluster 2 is the low 12
// bits of the pair at byte 3, cluster 3 the high 12 bits of the pair at byte 4.
uint32_t FatEditor::Fat(uint32_t cluster) const {
  const uint8_t* fat = &v_[reserved_ * sectorSize_];
  if (!fat12_) return Get16(fat + 2 * cluster);
  const uint16_t pair = Get16(fat + cluster + cluster / 2);
  return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

// Writes every copy, so that they stay equal.
void FatEditor::SetFat(uint32_t cluster, uint32_t value) {
  for (uint32_t copy = 0; copy < fats_; ++copy) {
    uint8_t* fat = FatAt(static_cast<int>(copy));
    if (!fat12_) {
      Put16(fat + 2 * cluster, value);
      continue;
    }
    uint8_t* at = fat + cluster + cluster / 2;
    uint16_t pair = Get16(at);
    // The pair shares four bits with the neighbouring entry, which must survive: setting cluster 3
    // to 0xFFF turns 0x1234 into 0xFFF4.
    pair = (cluster & 1) ? static_cast<uint16_t>((pair & 0x000F) | (value << 4))
                         : static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF));
    Put16(at, pair);
  }
}

uint8_t* FatEditor::ClusterEntry(uint32_t cluster) {
  const uint32_t data = reserved_ + fats_ * fatSectors_ + (rootEntries_ * 32 + sectorSize_ - 1) / sectorSize_;
  // Data clusters are numbered from 2, so cluster must be at least that. The result is the
  // cluster's first byte, where a subdirectory's first entry lies.
  return &v_[(data + (cluster - 2) * sectorsPerCluster_) * sectorSize_];
}

}  // namespace image_writer
