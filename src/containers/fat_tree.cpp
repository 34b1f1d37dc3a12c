// A FAT12 or FAT16 volume: the boot sector's parameter block, the first
// FAT, the fixed root directory and the cluster chains of everything else.
// PC-98 volumes often keep sectors larger than the image's (a 1024-byte FAT
// sector on a 512-byte hard disk) and start anywhere, so everything is
// addressed in bytes from the volume's start.
#include "fat_tree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "little_endian.h"
#include "sjis.h"

namespace containers {

namespace {

// Bounds of this reader: at most kMostArchiveMembers entries listed, as an
// archive lists (stored_tree.h); a directory read up to the 65536 entries
// DOS allows; each cluster read as one folder's, so a loop of folders is
// read once; each cluster's data one file's, claimed as the file is
// listed, so reading every file reads the volume's data at most once
// however the chains cross (the image's bytes are the budget); the FAT read
// once, no larger than the volume's clusters need.

// What a volume's cluster count makes it: FAT12 below 4085 clusters, FAT16
// below 65525, FAT32 from there (which DOS on the PC-98 never read). A
// directory holds at most 65536 entries.
constexpr uint32_t kMostFat12Clusters = 4084, kMostFat16Clusters = 65524;
constexpr uint64_t kMostDirectoryEntries = 65536;
// Cluster values from these on end a chain.
constexpr uint32_t kFat12EndOfChain = 0xFF8, kFat16EndOfChain = 0xFFF8;

// The BIOS parameter block of the boot sector, from byte 11.
struct Parameters {
  uint32_t sectorSize = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t fats = 0;
  uint32_t rootEntries = 0;
  uint32_t totalSectors = 0;
  uint32_t fatSectors = 0;
};

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool Usable(const Parameters& p) {
  return PowerOfTwo(p.sectorSize) && p.sectorSize >= 128 && p.sectorSize <= 4096 && PowerOfTwo(p.sectorsPerCluster) &&
         p.sectorsPerCluster <= 128 && p.reservedSectors >= 1 && p.fats >= 1 && p.fats <= 4 && p.rootEntries > 0 &&
         p.fatSectors > 0 && p.totalSectors > p.reservedSectors + p.fats * p.fatSectors;
}

Parameters FromBootSector(const uint8_t* boot) {
  Parameters p;
  p.sectorSize = Word(boot + 11);
  p.sectorsPerCluster = boot[13];
  p.reservedSectors = Word(boot + 14);
  p.fats = boot[16];
  p.rootEntries = Word(boot + 17);
  p.totalSectors = Word(boot + 19) != 0 ? Word(boot + 19) : Dword(boot + 32);
  p.fatSectors = Word(boot + 22);
  return p;
}

// The parameter blocks DOS assumes for a floppy whose boot sector has none,
// by the volume's size and sector size.
struct StandardFloppy {
  uint64_t bytes;
  Parameters parameters;
};
constexpr StandardFloppy kStandardFloppies[] = {
    {1261568, {1024, 1, 1, 2, 192, 1232, 2}},  // 2HD 1.23 MB, 8 sectors of 1024 bytes
    {1474560, {512, 1, 1, 2, 224, 2880, 9}},   // 1.44 MB
    {1228800, {512, 1, 1, 2, 224, 2400, 7}},   // 2HC 1.2 MB, 15 sectors
    {655360, {512, 2, 1, 2, 112, 1280, 2}},    // 2DD 640 KB, 8 sectors
    {737280, {512, 2, 1, 2, 112, 1440, 3}},    // 2DD 720 KB, 9 sectors
};

// The volume's parameters: from its boot sector, or the standard ones of a
// floppy of its size whose first FAT byte is a media byte.
bool ReadParameters(const DiskBytes& disk, uint64_t offset, uint64_t size, Parameters* parameters) {
  uint8_t boot[64];
  if (!disk.Read(offset, boot, sizeof boot)) return false;
  *parameters = FromBootSector(boot);
  if (Usable(*parameters)) return true;
  for (const StandardFloppy& floppy : kStandardFloppies) {
    if (floppy.bytes != size) continue;
    uint8_t media = 0;
    if (disk.Read(offset + floppy.parameters.sectorSize, &media, 1) && media >= 0xF0) {
      *parameters = floppy.parameters;
      return true;
    }
  }
  return false;
}

// Directory entry fields.
constexpr size_t kEntrySize = 32;
constexpr uint8_t kVolumeLabel = 0x08, kDirectory = 0x10, kLongName = 0x0F;
constexpr uint8_t kEndOfDirectory = 0x00, kDeleted = 0xE5, kStoredE5 = 0x05;

// "NAME.EXT" from the blank-padded 8 + 3 bytes.
std::string EntryName(const uint8_t* entry) {
  std::string base(reinterpret_cast<const char*>(entry), 8), extension(reinterpret_cast<const char*>(entry + 8), 3);
  if (static_cast<uint8_t>(base[0]) == kStoredE5) base[0] = static_cast<char>(kDeleted);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!extension.empty() && extension.back() == ' ') extension.pop_back();
  return extension.empty() ? base : base + "." + extension;
}

class FatTree : public StoredTree {
 public:
  FatTree(std::shared_ptr<const DiskBytes> disk, uint64_t offset, const Parameters& parameters, std::string kind)
      : disk_(std::move(disk)), offset_(offset), p_(parameters), kind_(std::move(kind)) {
    clusterBytes_ = p_.sectorSize * p_.sectorsPerCluster;
    fatOffset_ = uint64_t{p_.reservedSectors} * p_.sectorSize;
    rootOffset_ = fatOffset_ + uint64_t{p_.fats} * p_.fatSectors * p_.sectorSize;
    const uint64_t rootBytes = uint64_t{p_.rootEntries} * kEntrySize;
    dataOffset_ = rootOffset_ + (rootBytes + p_.sectorSize - 1) / p_.sectorSize * p_.sectorSize;
    const uint64_t firstDataSector = dataOffset_ / p_.sectorSize;
    const uint64_t dataSectors = p_.totalSectors > firstDataSector ? p_.totalSectors - firstDataSector : 0;
    clusters_ = static_cast<uint32_t>(std::min<uint64_t>(dataSectors / p_.sectorsPerCluster, 0xFFFFFFF));
    fat12_ = clusters_ <= kMostFat12Clusters;
    Node root;
    root.directory = true;
    nodes_.push_back(root);
  }

  // Reads the first FAT; false with the reason.
  bool Load(std::string* error) {
    if (clusters_ > kMostFat16Clusters) {
      *error = "a FAT32 volume, which DOS on the PC-98 did not read";
      return false;
    }
    if (rootOffset_ >= dataOffset_ || clusters_ == 0) {
      *error = "the boot sector's parameters leave no room for files";
      return false;
    }
    const uint64_t needed = fat12_ ? (uint64_t{clusters_} + 2) * 3 / 2 + 1 : (uint64_t{clusters_} + 2) * 2;
    fat_.resize(static_cast<size_t>(std::min<uint64_t>(needed, uint64_t{p_.fatSectors} * p_.sectorSize)));
    folderOfCluster_.assign(clusters_ + 2u, 0);
    fileOfCluster_.assign(clusters_ + 2u, 0);
    if (!disk_->Read(offset_ + fatOffset_, fat_.data(), fat_.size())) {
      *error = "the FAT cannot be read (the image is cut short)";
      return false;
    }
    return true;
  }

  std::string Kind() const override { return kind_ + (fat12_ ? ", FAT12" : ", FAT16"); }
  std::unique_ptr<StoredTree> Reopen(std::string*) const override { return std::make_unique<FatTree>(*this); }
  uint32_t Root() const override { return 0; }

  bool List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) override {
    entries->clear();
    if (directory >= nodes_.size() || !nodes_[directory].directory) {
      *error = "not a directory";
      return false;
    }
    std::vector<uint8_t> bytes;
    std::string damage;
    if (directory == 0) {
      bytes.resize(uint64_t{p_.rootEntries} * kEntrySize);
      if (!disk_->Read(offset_ + rootOffset_, bytes.data(), bytes.size())) {
        *error = "the root directory cannot be read";
        return false;
      }
    } else if (!ReadChain(directory, &bytes, &damage)) {
      *error = damage;
      return false;
    }
    ParseDirectory(directory, bytes, entries, &damage);
    if (!damage.empty()) *error = damage;
    return true;
  }

  int64_t Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) override {
    if (file >= nodes_.size() || nodes_[file].directory) {
      *error = "not a file";
      return -1;
    }
    const Node& node = nodes_[file];
    if (offset >= node.size || count == 0) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, node.size - offset));
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
      const uint64_t at = offset + done;
      const uint64_t index = at / clusterBytes_;
      if (index >= node.chain.size()) {
        if (done > 0) break;
        *error = sjis::ToUtf8(node.name) + ": " + node.chainEnd;
        return -1;
      }
      const uint64_t within = at % clusterBytes_;
      const size_t piece = static_cast<size_t>(std::min<uint64_t>(count - done, clusterBytes_ - within));
      if (!disk_->Read(ClusterOffset(node.chain[index]) + within, out + done, piece)) {
        *error = sjis::ToUtf8(node.name) + ": the image is cut short";
        return -1;
      }
      done += piece;
    }
    return static_cast<int64_t>(done);
  }

 private:
  struct Node {
    std::string name;
    uint32_t parent = 0;
    bool directory = false;
    uint32_t firstCluster = 0;
    uint64_t size = 0;
    std::vector<uint32_t> chain;  // a file's clusters, claimed as it is listed
    std::string chainEnd;         // why the chain ends before the size needs
  };

  uint64_t ClusterOffset(uint32_t cluster) const {
    return offset_ + dataOffset_ + uint64_t{cluster - 2} * clusterBytes_;
  }

  uint32_t NextCluster(uint32_t cluster) const {
    if (fat12_) {
      const size_t at = cluster + cluster / 2;
      if (at + 1 >= fat_.size()) return 0;
      const uint16_t pair = Word(&fat_[at]);
      return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
    }
    const size_t at = size_t{cluster} * 2;
    return at + 1 < fat_.size() ? Word(&fat_[at]) : 0;
  }

  bool EndOfChain(uint32_t value) const { return value >= (fat12_ ? kFat12EndOfChain : kFat16EndOfChain); }
  bool InVolume(uint32_t cluster) const { return cluster >= 2 && cluster < clusters_ + 2; }

  // The clusters of a chain from first, at most `limit` of them. It stops at
  // the end mark, and early at a cluster outside the volume, a free or bad
  // one, or one it has met before: *end then says which.
  void FollowChain(uint32_t first, uint64_t limit, std::vector<uint32_t>* chain, std::string* end) const {
    chain->clear();
    end->clear();
    std::vector<bool> seen(clusters_ + 2u, false);
    uint32_t cluster = first;
    while (chain->size() < limit) {
      if (!InVolume(cluster)) {
        *end = "the cluster chain leads to cluster " + std::to_string(cluster) + ", outside the volume (a damaged FAT)";
        return;
      }
      if (seen[cluster]) {
        *end = "the cluster chain returns to cluster " + std::to_string(cluster) + " (a damaged FAT)";
        return;
      }
      seen[cluster] = true;
      chain->push_back(cluster);
      const uint32_t next = NextCluster(cluster);
      if (EndOfChain(next)) return;
      cluster = next;
    }
  }

  // The clusters of a file's data, claimed for it (id) as it is first
  // listed. A cluster holds the data of one file, so a chain that runs into
  // another file's clusters (cross-linked, in a damaged FAT) ends there:
  // reading every file reads no cluster twice, and files cross-linked onto
  // one chain cost what the chain holds, not that many times over.
  void ClaimChain(uint32_t id, Node* node) {
    const uint64_t limit = (node->size + clusterBytes_ - 1) / clusterBytes_;
    uint32_t cluster = node->firstCluster;
    while (node->chain.size() < limit) {
      if (!InVolume(cluster)) {
        node->chainEnd =
            "the cluster chain leads to cluster " + std::to_string(cluster) + ", outside the volume (a damaged FAT)";
        return;
      }
      const uint32_t owner = fileOfCluster_[cluster];
      if (owner == id) {
        node->chainEnd = "the cluster chain returns to cluster " + std::to_string(cluster) + " (a damaged FAT)";
        return;
      }
      if (owner != 0) {
        node->chainEnd = "the cluster chain runs into " + PathOf(owner) + "'s at cluster " + std::to_string(cluster) +
                         " (cross-linked in a damaged FAT)";
        return;
      }
      fileOfCluster_[cluster] = id;
      node->chain.push_back(cluster);
      const uint32_t next = NextCluster(cluster);
      if (EndOfChain(next)) break;
      cluster = next;
    }
    if (node->chain.size() < limit) node->chainEnd = "the cluster chain ends before the file does (a damaged FAT)";
  }

  // "PICS/SUB", for messages.
  std::string PathOf(uint32_t id) const {
    std::string path;
    for (; id != 0; id = nodes_[id].parent) path = nodes_[id].name + (path.empty() ? "" : "/") + path;
    return sjis::ToUtf8(path);
  }

  std::string LeadsBackInto(uint32_t folder) const {
    return ": the folder leads back into " + PathOf(folder) + " (a loop in a damaged directory), which is read once";
  }

  // A directory's clusters, read whole, up to the entries DOS allows;
  // a damaged chain ends the directory there and says so in *damage. Each
  // cluster belongs to the first folder read through it: a folder whose
  // chain runs into another's leads back into it, and ends there, so every
  // cluster is read as a folder once and a loop of folders ends.
  bool ReadChain(uint32_t directory, std::vector<uint8_t>* bytes, std::string* damage) {
    const Node& node = nodes_[directory];
    std::vector<uint32_t> chain;
    std::string end;
    FollowChain(node.firstCluster, std::max<uint64_t>(1, kMostDirectoryEntries * kEntrySize / clusterBytes_), &chain, &end);
    if (!end.empty()) *damage = PathOf(directory) + ": " + end;
    for (size_t i = 0; i < chain.size(); ++i) {
      uint32_t& owner = folderOfCluster_[chain[i]];
      if (owner != 0 && owner != directory) {
        *damage = PathOf(directory) + LeadsBackInto(owner);
        chain.resize(i);
        break;
      }
      owner = directory;
    }
    bytes->resize(chain.size() * size_t{clusterBytes_});
    for (size_t i = 0; i < chain.size(); ++i) {
      if (!disk_->Read(ClusterOffset(chain[i]), bytes->data() + i * clusterBytes_, clusterBytes_)) {
        *damage = PathOf(directory) + ": the image is cut short";
        return false;
      }
    }
    return true;
  }

  void ParseDirectory(uint32_t directory, const std::vector<uint8_t>& bytes, std::vector<StoredEntry>* entries,
                      std::string* damage) {
    for (size_t at = 0; at + kEntrySize <= bytes.size(); at += kEntrySize) {
      const uint8_t* entry = &bytes[at];
      if (entry[0] == kEndOfDirectory) break;
      const uint8_t attribute = entry[11];
      if (entry[0] == kDeleted || attribute == kLongName || (attribute & kVolumeLabel) || entry[0] == '.') continue;
      Node node;
      node.name = EntryName(entry);
      node.directory = attribute & kDirectory;
      node.firstCluster = Word(entry + 26);
      node.size = node.directory ? 0 : Dword(entry + 28);
      node.parent = directory;
      const auto known = ids_.find(std::make_pair(directory, static_cast<uint32_t>(at)));
      if (known == ids_.end() && nodes_.size() > kMostArchiveMembers) {
        if (!damage->empty()) *damage += "; ";
        *damage += "more than " + std::to_string(kMostArchiveMembers) + " members: the listing ends before " +
                   PathOf(directory) + (directory == 0 ? "" : "/") + sjis::ToUtf8(node.name);
        break;
      }
      std::string left;
      if ((node.directory || node.size > 0) && !InVolume(node.firstCluster)) {
        left = ": starts at cluster " + std::to_string(node.firstCluster) + ", outside the volume (a damaged directory)";
      } else if (known == ids_.end() && node.directory && folderOfCluster_[node.firstCluster] != 0) {
        left = LeadsBackInto(folderOfCluster_[node.firstCluster]);
      } else if (known == ids_.end() && disk_->cutShort && !node.directory && !DataHeld(node)) {
        left = ": its data is missing (the image is cut short)";
      }
      if (!left.empty()) {
        if (!damage->empty()) *damage += "; ";
        const std::string above = PathOf(directory);
        *damage += (above.empty() ? "" : above + "/") + sjis::ToUtf8(node.name) + left;
        continue;
      }
      StoredEntry stored;
      stored.id = NodeFor(directory, at, node);
      stored.name = node.name;
      stored.directory = node.directory;
      stored.attribute = attribute;
      stored.size = node.size;
      stored.dosTime = Word(entry + 22);
      stored.dosDate = Word(entry + 24);
      entries->push_back(stored);
    }
  }

  // Whether the image holds every cluster of a file's data.
  bool DataHeld(const Node& node) const {
    std::vector<uint32_t> chain;
    std::string end;
    FollowChain(node.firstCluster, (node.size + clusterBytes_ - 1) / clusterBytes_, &chain, &end);
    for (size_t i = 0; i < chain.size(); ++i) {
      const uint64_t bytes = std::min<uint64_t>(clusterBytes_, node.size - i * uint64_t{clusterBytes_});
      if (!disk_->Holds(ClusterOffset(chain[i]), bytes)) return false;
    }
    return true;
  }

  // The same entry keeps its id over listings.
  uint32_t NodeFor(uint32_t directory, size_t at, const Node& node) {
    const auto key = std::make_pair(directory, static_cast<uint32_t>(at));
    const auto found = ids_.find(key);
    if (found != ids_.end()) return found->second;
    const uint32_t id = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(node);
    if (!node.directory) ClaimChain(id, &nodes_.back());
    ids_[key] = id;
    return id;
  }

  std::shared_ptr<const DiskBytes> disk_;
  uint64_t offset_;
  Parameters p_;
  std::string kind_;
  uint32_t clusterBytes_ = 0;
  uint64_t fatOffset_ = 0, rootOffset_ = 0, dataOffset_ = 0;
  uint32_t clusters_ = 0;
  bool fat12_ = true;
  std::vector<uint8_t> fat_;
  std::vector<Node> nodes_;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> ids_;
  std::vector<uint32_t> folderOfCluster_;  // the folder read through each cluster; 0 for none
  std::vector<uint32_t> fileOfCluster_;    // the file whose data each cluster holds; 0 for none
};

}  // namespace

bool IsFatVolume(const DiskBytes& disk, uint64_t offset) {
  Parameters parameters;
  return ReadParameters(disk, offset, disk.Size() - std::min(offset, disk.Size()), &parameters);
}

uint64_t DeclaredVolumeBytes(const DiskBytes& disk, uint64_t offset) {
  uint8_t boot[64];
  if (!disk.Read(offset, boot, sizeof boot)) return 0;
  const Parameters parameters = FromBootSector(boot);
  return Usable(parameters) ? uint64_t{parameters.totalSectors} * parameters.sectorSize : 0;
}

std::unique_ptr<StoredTree> OpenFatVolume(std::shared_ptr<const DiskBytes> disk, uint64_t offset, uint64_t size,
                                          const std::string& kind, std::string* error) {
  Parameters parameters;
  if (!ReadParameters(*disk, offset, size, &parameters)) {
    *error = "not a FAT file system";
    return nullptr;
  }
  auto tree = std::make_unique<FatTree>(std::move(disk), offset, parameters, kind);
  if (!tree->Load(error)) return nullptr;
  return tree;
}

}  // namespace containers
