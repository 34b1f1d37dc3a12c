/*
 * Maps DOS lookups onto a stored tree by entry id: an entry's key is its id in decimal, and the
 * last key of a place is enough to find it. Find and List go through DirectoryAt, which lists a
 * directory on first use, gives its entries DOS names and caches the result. Listing also fills
 * entries_, and a place below the root is accepted only if its id is there, so a parent has to be
 * listed before its children can be entered or opened.
 */
#include "stored_tree_volume.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <unordered_map>

#include "dos_names.h"
#include "sjis.h"

namespace platform {

namespace {

constexpr uint8_t kAttributeDirectory = 0x10;

// A member read from its start through the tree.
class StoredFile : public VolumeFile {
 public:
  // Shares ownership of the tree, so an open file keeps it alive even after the volume is gone.
  StoredFile(std::shared_ptr<containers::StoredTree> tree, uint32_t id) : tree_(std::move(tree)), id_(id) {}
  int64_t Read(void* buffer, size_t count) override {
    const int64_t got = ReadTree(buffer, count);
    // A failed read leaves the offset alone, so the next call asks for the same bytes again.
    if (got > 0) offset_ += static_cast<uint64_t>(got);
    return got;
  }

  // Memory running out while the member decodes fails this read alone, as
  // a damaged member does: the program names the file and goes on.
  int64_t ReadTree(void* buffer, size_t count) {
    std::string error;
    try {
      return tree_->Read(id_, offset_, buffer, count, &error);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }

 private:
  std::shared_ptr<containers::StoredTree> tree_;
  uint32_t id_;
  uint64_t offset_ = 0;
};

}  // namespace

// One stored directory as DOS sees it: its entries in stored order with
// the DOS names given to them.
struct StoredTreeVolume::Directory {
  std::vector<VolumeEntry> entries;
  dosnames::DirectoryNames names;
  std::unordered_map<std::string, size_t> entryOfName;  // DOS name to its index in entries
};

StoredTreeVolume::StoredTreeVolume(std::unique_ptr<containers::StoredTree> tree) : tree_(std::move(tree)) {}

// Defined here, where Directory is complete: the header only declares it, and the unique_ptrs in
// directories_ need the full type to delete it.
StoredTreeVolume::~StoredTreeVolume() = default;

bool StoredTreeVolume::IdOf(const VolumePlace& place, uint32_t* id) const {
  if (place.empty()) {
    *id = tree_->Root();
    return true;
  }
  const std::string& key = place.back();
  return std::from_chars(key.data(), key.data() + key.size(), *id).ec == std::errc();
}

const StoredTreeVolume::Directory* StoredTreeVolume::DirectoryAt(const VolumePlace& place) {
  uint32_t id = 0;
  if (!IdOf(place, &id)) return nullptr;
  if (!place.empty()) {
    const auto known = entries_.find(id);
    if (known == entries_.end() || !known->second.directory) return nullptr;
  }
  if (const auto read = directories_.find(id); read != directories_.end()) return read->second.get();

  std::vector<containers::StoredEntry> stored;
  std::string error;
  const bool listed = ListTree(id, &stored, &error);
  if (!error.empty()) problems_.push_back(error);
  if (!listed) return nullptr;
  // The stored names are Shift-JIS; the naming works on their UTF-8 form
  // and gives back Shift-JIS DOS names.
  auto directory = std::make_unique<Directory>();
  std::vector<std::string> utf8Names;
  utf8Names.reserve(stored.size());
  for (const containers::StoredEntry& entry : stored) utf8Names.push_back(sjis::ToUtf8(entry.name));
  // The views point into utf8Names, which is complete by now and must not change while they are in
  // use.
  directory->names.Name(std::vector<std::string_view>(utf8Names.begin(), utf8Names.end()));
  for (size_t i = 0; i < stored.size(); ++i) {
    const containers::StoredEntry& entry = stored[i];
    const std::string* dosName = directory->names.DosNameOf(utf8Names[i]);
    // An entry without a DOS name stays out of entries_ too, so it can be neither found nor
    // opened.
    if (dosName == nullptr) continue;
    entries_[entry.id] = entry;
    // Must come before the append below: the current size is the index the new entry is about to
    // get. For a repeated DOS name emplace would keep the first.
    directory->entryOfName.emplace(*dosName, directory->entries.size());
    VolumeEntry& shown = directory->entries.emplace_back();
    shown.key = std::to_string(entry.id);
    shown.name = *dosName;
    shown.directory = entry.directory;
    shown.attribute = static_cast<uint8_t>(entry.attribute | (entry.directory ? kAttributeDirectory : 0));
    // The shown size has 32 bits, so a 5 GiB file shows as 4294967295 instead of wrapping round to
    // 1 GiB.
    shown.size = entry.directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(entry.size, UINT32_MAX));
    shown.dosDate = entry.dosDate;
    shown.dosTime = entry.dosTime;
  }
  return directories_.emplace(id, std::move(directory)).first->second.get();
}

bool StoredTreeVolume::ListTree(uint32_t id, std::vector<containers::StoredEntry>* stored, std::string* error) {
  try {
    return tree_->List(id, stored, error);
  } catch (const std::bad_alloc&) {
    // Drops whatever was gathered before memory ran out, so no partial listing gets out.
    stored->clear();
    *error = "out of memory while listing a folder, which is left out";
    return false;
  }
}

bool StoredTreeVolume::Find(const VolumePlace& place, const std::string& dosName, std::string* key) {
  const Directory* directory = DirectoryAt(place);
  if (directory == nullptr) return false;
  const auto found = directory->entryOfName.find(dosName);
  if (found == directory->entryOfName.end()) return false;
  *key = directory->entries[found->second].key;
  return true;
}

bool StoredTreeVolume::List(const VolumePlace& place, std::vector<VolumeEntry>* entries) {
  const Directory* directory = DirectoryAt(place);
  if (directory == nullptr) return false;
  entries->insert(entries->end(), directory->entries.begin(), directory->entries.end());
  return true;
}

std::unique_ptr<VolumeFile> StoredTreeVolume::Open(const VolumePlace& file) {
  uint32_t id = 0;
  // An empty place is the root, a directory, so there is no file to open.
  if (file.empty() || !IdOf(file, &id)) return nullptr;
  const auto known = entries_.find(id);
  if (known == entries_.end() || known->second.directory) return nullptr;
  return std::make_unique<StoredFile>(tree_, id);
}

}  // namespace platform
