// A stored tree (an archive or a disk image) as a DOS volume: its folders
// are DOS directories, its stored order the directory order, its names the
// stored names (upper-case, matched in any case; a name that is no 8.3 name
// gets a short alias as on the host), its stored times the times DOS shows.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos_volume.h"
#include "stored_tree.h"

namespace platform {

class StoredTreeVolume : public Volume {
 public:
  explicit StoredTreeVolume(std::unique_ptr<containers::StoredTree> tree);
  ~StoredTreeVolume() override;

  bool Find(const VolumePlace& directory, const std::string& dosName, std::string* key) override;
  bool List(const VolumePlace& directory, std::vector<VolumeEntry>* entries) override;
  std::unique_ptr<VolumeFile> Open(const VolumePlace& file) override;

  // What the tree is, for messages ("LZH archive").
  std::string Kind() const { return tree_->Kind(); }
  // The tree's reasons for what it could not list (a damaged member or
  // directory), each once, in the order met.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  struct Directory;
  // The directory a place names, read once; nullptr when it is none.
  const Directory* DirectoryAt(const VolumePlace& place);
  bool IdOf(const VolumePlace& place, uint32_t* id) const;
  // The tree's listing of a directory; memory running out leaves it out
  // with that reason.
  bool ListTree(uint32_t id, std::vector<containers::StoredEntry>* stored, std::string* error);

  std::shared_ptr<containers::StoredTree> tree_;
  std::map<uint32_t, std::unique_ptr<Directory>> directories_;
  std::map<uint32_t, containers::StoredEntry> entries_;  // every entry listed so far, by id
  std::vector<std::string> problems_;
};

}  // namespace platform
