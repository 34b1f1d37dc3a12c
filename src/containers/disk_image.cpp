// The containers PC-98 emulators keep disks in, each read into the disk's
// bytes in sector order, then the volume on it: the whole disk of a floppy,
// the chosen partition of a hard disk. Read-only: the image is opened for
// reading and nothing is written.
//
// FDI and HDI: a 32-byte header (padded, usually to 4096 bytes) giving the
// header's size, the data's size and the geometry, then the sectors in
// order. D88 (D98, 88D, 98D): a disk header with the offset of each track,
// each sector of a track after a 16-byte header of its own; several disks
// may follow each other in one file. NFD r0: a header with the identity of
// each sector slot, then the present sectors' data in slot order. NHD: a
// 512-byte header with the geometry, then the sectors in order. Raw
// images are only sectors, the geometry told by their size.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "disk_bytes.h"
#include "fat_tree.h"
#include "little_endian.h"
#include "pc98_partitions.h"
#include "read_only_file.h"
#include "stored_tree.h"

namespace containers {

namespace {

// Bounds of these readers: every table is read at its fixed size (D88's
// 164 track offsets, a track's sectors at most 255 of 16 + 8192 bytes
// within the disk's own size; NFD's 163 x 26 sector slots; the headers of
// FDI, HDI and NHD), and a disk is only a map of where its sectors lie in
// the file: nothing is read twice here, and what the volume reads is
// bounded by the FAT reader. A D88 disk cut short may claim at most
// kMostD88Disk, what a floppy holds.
constexpr uint32_t kMostD88Disk = 4u << 20;

using File = std::shared_ptr<const ReadOnlyFile>;

bool PlausibleSectorSize(uint32_t size) { return size == 256 || size == 512 || size == 1024 || size == 2048; }

// FDI and HDI -------------------------------------------------------------

std::unique_ptr<DiskBytes> ReadAnexHeader(const File& file) {
  uint8_t header[32];
  if (!file->ReadAt(0, header, sizeof header) || Dword(header) != 0) return nullptr;
  const uint32_t headerSize = Dword(header + 8), dataSize = Dword(header + 12);
  DiskGeometry geometry{Dword(header + 16), Dword(header + 20), Dword(header + 24), Dword(header + 28)};
  if (headerSize < sizeof header || !PlausibleSectorSize(geometry.sectorSize) || geometry.sectorsPerTrack == 0 ||
      geometry.heads == 0 || geometry.cylinders == 0 || dataSize == 0 || headerSize >= file->Size()) {
    return nullptr;
  }
  auto disk = std::make_unique<LinearDisk>(file, headerSize, dataSize);
  disk->geometry = geometry;
  disk->cutShort = uint64_t{headerSize} + dataSize > file->Size();
  // Floppies have at most two heads and 85 cylinders; FDI's drive type word
  // is not used, the geometry says it all.
  disk->hardDisk = geometry.heads > 2 || geometry.cylinders > 85;
  disk->kind = disk->hardDisk ? "HDI image" : "FDI image";
  return disk;
}

// D88 ---------------------------------------------------------------------

constexpr size_t kD88Tracks = 164, kD88ShortTracks = 160;
constexpr uint32_t kD88Header = 0x20 + 4 * kD88Tracks;  // 0x2B0; old writers: 160 tracks, 0x2A0
constexpr uint8_t kD88Media[] = {0x00, 0x10, 0x20, 0x30, 0x40};

// The disk header at offset, if it is one: its size. The last disk of the
// file may be cut short, its header whole, when it claims no more than a
// floppy holds.
bool D88DiskAt(const File& file, uint64_t offset, uint32_t* diskSize) {
  uint8_t header[0x20];
  const uint64_t left = file->Size() - offset;
  if (left < kD88Header || !file->ReadAt(offset, header, sizeof header)) return false;
  *diskSize = Dword(header + 0x1C);
  const uint8_t media = header[0x1B];
  return std::memchr(kD88Media, media, sizeof kD88Media) != nullptr && *diskSize >= 0x2A0 &&
         (*diskSize <= left || *diskSize <= kMostD88Disk);
}

// The sectors of the disk at offset, laid out by cylinder, head and sector
// number. The geometry is that of track 0: its sector count and its sector 1's
// size; a sector of another size, or missing, is not there.
std::unique_ptr<DiskBytes> ReadD88Disk(const File& file, uint64_t start, uint32_t diskSize, int number) {
  std::vector<uint8_t> header(kD88Header);
  if (!file->ReadAt(start, header.data(), header.size())) return nullptr;
  // The smallest track offset tells the header's size, and so how many
  // track entries it holds; offsets at or past the disk's size are unused.
  // Only the first 160 entries are header in either form; the last four of
  // the longer form are the first track's bytes in the shorter.
  uint32_t first = diskSize;
  for (size_t t = 0; t < kD88ShortTracks; ++t) {
    const uint32_t offset = Dword(&header[0x20 + 4 * t]);
    if (offset != 0 && offset < first) first = offset;
  }
  if (first < 0x2A0) return nullptr;
  const size_t tracks = std::min<size_t>(kD88Tracks, (first - 0x20) / 4);
  struct Sector {
    uint64_t offset;
    uint32_t size;
  };
  std::vector<std::map<uint8_t, Sector>> byTrack(tracks);
  bool cutShort = start + diskSize > file->Size();
  for (size_t t = 0; t < tracks; ++t) {
    const uint32_t trackOffset = Dword(&header[0x20 + 4 * t]);
    if (trackOffset == 0 || trackOffset >= diskSize) continue;
    uint64_t at = start + trackOffset;
    uint8_t sector[16];
    for (uint32_t s = 0, count = 1; s < count; ++s) {
      if (at + 16 > start + diskSize || !file->ReadAt(at, sector, sizeof sector)) {
        cutShort = cutShort || at + 16 > file->Size();
        break;
      }
      if (t == 0 && s == 0 && (sector[0] != 0 || sector[1] != 0 || sector[3] > 7)) return nullptr;
      count = std::min<uint32_t>(Word(sector + 4), 255);
      const uint32_t size = 128u << std::min<uint8_t>(sector[3], 7);
      const uint32_t stored = Word(sector + 0x0E);
      // The first sector of a number wins over copies the disk also holds.
      if (stored >= size && at + 16 + size <= file->Size()) byTrack[t].emplace(sector[2], Sector{at + 16, size});
      cutShort = cutShort || at + 16 + stored > file->Size();
      at += 16 + stored;
    }
  }
  if (byTrack.empty() || byTrack[0].empty()) return nullptr;
  DiskGeometry geometry;
  geometry.sectorsPerTrack = static_cast<uint32_t>(byTrack[0].size());
  geometry.sectorSize = byTrack[0].begin()->second.size;
  geometry.heads = 2;
  geometry.cylinders = static_cast<uint32_t>((tracks + 1) / 2);
  // The last track that holds sectors ends the disk.
  size_t used = tracks;
  while (used > 0 && byTrack[used - 1].empty()) --used;
  std::vector<uint64_t> offsets(used * geometry.sectorsPerTrack, MappedDisk::kMissing);
  for (size_t t = 0; t < used; ++t) {
    for (const auto& [number, sector] : byTrack[t]) {
      if (number >= 1 && number <= geometry.sectorsPerTrack && sector.size == geometry.sectorSize) {
        offsets[t * geometry.sectorsPerTrack + number - 1] = sector.offset;
      }
    }
  }
  auto disk = std::make_unique<MappedDisk>(file, std::move(offsets));
  disk->geometry = geometry;
  disk->kind = "D88 image, disk " + std::to_string(number + 1);
  disk->cutShort = cutShort;
  return disk;
}

// The disks one after the other, until the file ends or no disk header
// follows.
std::vector<std::pair<uint64_t, uint32_t>> D88Disks(const File& file) {
  std::vector<std::pair<uint64_t, uint32_t>> disks;
  uint32_t size = 0;
  for (uint64_t offset = 0; offset < file->Size() && D88DiskAt(file, offset, &size); offset += size) {
    disks.emplace_back(offset, size);
  }
  return disks;
}

// NHD ---------------------------------------------------------------------

// T98-Next's hard disk: a 512-byte header, then the sectors in order.
constexpr char kNhdSignature[] = "T98HDDIMAGE.R0";

std::unique_ptr<DiskBytes> ReadNhd(const File& file) {
  uint8_t header[0x120];
  if (!file->ReadAt(0, header, sizeof header) || std::memcmp(header, kNhdSignature, sizeof kNhdSignature) != 0) {
    return nullptr;
  }
  const uint32_t headerSize = Dword(header + 0x110);
  DiskGeometry geometry{Word(header + 0x11C), Word(header + 0x11A), Word(header + 0x118), Dword(header + 0x114)};
  const uint64_t dataSize = uint64_t{geometry.sectorSize} * geometry.sectorsPerTrack * geometry.heads * geometry.cylinders;
  if (headerSize < sizeof header || !PlausibleSectorSize(geometry.sectorSize) || dataSize == 0 ||
      headerSize >= file->Size()) {
    return nullptr;
  }
  auto disk = std::make_unique<LinearDisk>(file, headerSize, dataSize);
  disk->geometry = geometry;
  disk->cutShort = headerSize + dataSize > file->Size();
  disk->hardDisk = true;
  disk->kind = "NHD image";
  return disk;
}

// NFD r0 ------------------------------------------------------------------

constexpr char kNfdSignature[] = "T98FDDIMAGE.R0";
constexpr char kNfdR1Signature[] = "T98FDDIMAGE.R1";
constexpr size_t kNfdTracks = 163, kNfdSlots = 26, kNfdIdSize = 16, kNfdIdsAt = 0x120;

std::unique_ptr<DiskBytes> ReadNfd(const File& file) {
  std::vector<uint8_t> header(kNfdIdsAt + kNfdTracks * kNfdSlots * kNfdIdSize);
  if (!file->ReadAt(0, header.data(), header.size()) ||
      std::memcmp(header.data(), kNfdSignature, sizeof kNfdSignature) != 0) {
    return nullptr;
  }
  uint64_t data = Dword(&header[0x110]);
  struct Slot {
    size_t track;
    uint8_t number;
    uint32_t size;
    uint64_t offset;
  };
  std::vector<Slot> slots;
  for (size_t i = 0; i < kNfdTracks * kNfdSlots; ++i) {
    const uint8_t* id = &header[kNfdIdsAt + i * kNfdIdSize];
    if (id[0] == 0xFF) continue;  // an empty slot
    const uint32_t size = 128u << std::min<uint8_t>(id[3], 7);
    slots.push_back({i / kNfdSlots, id[2], size, data});
    data += size;
  }
  if (slots.empty() || slots[0].track != 0) return nullptr;
  DiskGeometry geometry;
  geometry.sectorSize = slots[0].size;
  for (const Slot& slot : slots) geometry.sectorsPerTrack += slot.track == 0 ? 1 : 0;
  geometry.heads = 2;
  const size_t tracks = slots.back().track + 1;
  geometry.cylinders = static_cast<uint32_t>((tracks + 1) / 2);
  std::vector<uint64_t> offsets(tracks * geometry.sectorsPerTrack, MappedDisk::kMissing);
  for (const Slot& slot : slots) {
    if (slot.number >= 1 && slot.number <= geometry.sectorsPerTrack && slot.size == geometry.sectorSize &&
        slot.offset + slot.size <= file->Size()) {
      uint64_t& offset = offsets[slot.track * geometry.sectorsPerTrack + slot.number - 1];
      if (offset == MappedDisk::kMissing) offset = slot.offset;
    }
  }
  auto disk = std::make_unique<MappedDisk>(file, std::move(offsets));
  disk->geometry = geometry;
  disk->kind = "NFD image";
  disk->cutShort = data > file->Size();
  return disk;
}

// Raw ---------------------------------------------------------------------

struct RawFormat {
  uint64_t bytes;
  DiskGeometry geometry;
  const char* kind;
};
constexpr RawFormat kRawFormats[] = {
    {1261568, {1024, 8, 2, 77}, "raw 2HD image"},  // HDM, TFD
    {1474560, {512, 18, 2, 80}, "raw 1.44 MB image"},
    {1228800, {512, 15, 2, 80}, "raw 2HC image"},
    {655360, {512, 8, 2, 80}, "raw 2DD image"},
    {737280, {512, 9, 2, 80}, "raw 2DD image"},
};

// A raw image is told only by its size, so its volume must be found too. One
// cut short is told by its boot sector, which declares the whole size.
std::unique_ptr<DiskBytes> ReadRaw(const File& file) {
  for (const RawFormat& format : kRawFormats) {
    if (file->Size() > format.bytes) continue;
    auto disk = std::make_unique<LinearDisk>(file, 0, format.bytes);
    disk->geometry = format.geometry;
    disk->kind = format.kind;
    disk->cutShort = file->Size() < format.bytes;
    if (disk->cutShort ? DeclaredVolumeBytes(*disk, 0) == format.bytes : IsFatVolume(*disk, 0)) return disk;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

// The chosen disk of the image, or nullptr with the reason. The containers
// with a signature or a self-checking header are tried first; a raw image
// last, as it is told by its size.
std::unique_ptr<DiskBytes> ReadDisk(const File& file, int number, std::string* error) {
  char signature[sizeof kNfdR1Signature] = {};
  if (file->ReadAt(0, signature, sizeof signature) && std::memcmp(signature, kNfdR1Signature, sizeof signature) == 0) {
    *error = "an NFD r1 image, of which only the r0 form is read";
    return nullptr;
  }
  std::unique_ptr<DiskBytes> disk = ReadNfd(file);
  if (!disk) disk = ReadNhd(file);
  if (!disk) disk = ReadAnexHeader(file);
  const std::vector<std::pair<uint64_t, uint32_t>> d88 = disk ? std::vector<std::pair<uint64_t, uint32_t>>{}
                                                              : D88Disks(file);
  if (!d88.empty()) {
    if (number >= static_cast<int>(d88.size())) {
      *error = "the image holds " + std::to_string(d88.size()) + " disk" + (d88.size() == 1 ? "" : "s");
      return nullptr;
    }
    disk = ReadD88Disk(file, d88[number].first, d88[number].second, number);
  } else if (!disk) {
    disk = ReadRaw(file);
  }
  if (!disk) {
    *error = "not a disk image";
    return nullptr;
  }
  if (number > 0 && d88.empty()) {
    *error = "the image holds 1 disk";
    return nullptr;
  }
  return disk;
}

File OpenFile(const std::string& hostPath, std::string* error) {
  auto file = std::make_shared<ReadOnlyFile>();
  if (!file->Open(hostPath, error)) return nullptr;
  return file;
}

// A hard disk's chosen partition, or a bare volume from its first sector
// (whose boot signature could pass for the IPL's, so it is looked for first).
std::unique_ptr<StoredTree> OpenHardDiskVolume(std::shared_ptr<const DiskBytes> disk, int choice,
                                               std::string* error) {
  std::vector<Pc98Partition> partitions;
  if (IsFatVolume(*disk, 0) || !ReadPc98Partitions(*disk, &partitions)) {
    if (choice >= 0) {
      *error = "the disk has no partition table";
      return nullptr;
    }
    return OpenFatVolume(disk, 0, disk->Size(), disk->kind, error);
  }
  const Pc98Partition* chosen = nullptr;
  if (choice < 0) {
    for (const Pc98Partition& partition : partitions) {
      if (partition.IsFat()) {
        chosen = &partition;
        break;
      }
    }
    if (chosen == nullptr) {
      *error = "no FAT partition on the disk";
      return nullptr;
    }
  } else if (choice >= static_cast<int>(partitions.size())) {
    *error = "the disk has " + std::to_string(partitions.size()) + " partition" + (partitions.size() == 1 ? "" : "s");
    return nullptr;
  } else {
    chosen = &partitions[choice];
    if (!chosen->IsFat()) {
      *error = "partition " + std::to_string(choice) + " is " + chosen->What() + ", not a FAT partition";
      return nullptr;
    }
  }
  if (chosen->offset >= disk->Size()) {
    *error = "partition " + std::to_string(chosen->number) + " lies past the end of the image";
    return nullptr;
  }
  const uint64_t size = std::min(chosen->size, disk->Size() - chosen->offset);
  return OpenFatVolume(disk, chosen->offset, size, disk->kind + ", partition " + std::to_string(chosen->number),
                       error);
}

// A decimal number of one or more digits.
bool ParseNumber(const std::string& text, int* number) {
  if (text.empty() || text.size() > 6) return false;
  *number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    *number = *number * 10 + (c - '0');
  }
  return true;
}

}  // namespace

DiskImageChoice SplitDiskImageChoice(const std::string& argument, std::string* hostPath) {
  DiskImageChoice choice;
  *hostPath = argument;
  struct stat status;
  const size_t at = argument.rfind('@');
  if (stat(argument.c_str(), &status) == 0 || at == std::string::npos || at == 0) return choice;
  const std::string suffix = argument.substr(at + 1);
  int number = 0;
  if (suffix.size() > 1 && suffix[0] == 'p' && ParseNumber(suffix.substr(1), &number)) {
    choice.partition = number;
  } else if (ParseNumber(suffix, &number)) {
    choice.disk = number;
  } else {
    return choice;
  }
  *hostPath = argument.substr(0, at);
  return choice;
}

// A container is not enough: a floppy must begin with a FAT volume, a hard
// disk with a partition table or a volume, so that a file that happens to
// look like a D88 header is not taken for one.
bool IsDiskImage(const std::string& hostPath) {
  std::string error;
  const File file = OpenFile(hostPath, &error);
  if (!file) return false;
  const std::unique_ptr<DiskBytes> disk = ReadDisk(file, 0, &error);
  if (!disk) return false;
  std::vector<Pc98Partition> partitions;
  return IsFatVolume(*disk, 0) || (disk->hardDisk && ReadPc98Partitions(*disk, &partitions));
}

std::unique_ptr<StoredTree> OpenDiskImage(const std::string& hostPath, const DiskImageChoice& choice,
                                          std::string* error) {
  const File file = OpenFile(hostPath, error);
  if (!file) return nullptr;
  std::shared_ptr<const DiskBytes> disk = ReadDisk(file, choice.disk, error);
  if (!disk) return nullptr;
  if (disk->hardDisk) return OpenHardDiskVolume(disk, choice.partition, error);
  if (choice.partition >= 0) {
    *error = "a floppy image has no partitions";
    return nullptr;
  }
  return OpenFatVolume(disk, 0, disk->Size(), disk->kind, error);
}

}  // namespace containers
