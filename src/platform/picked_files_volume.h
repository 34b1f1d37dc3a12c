// A volume of one directory holding files picked from other volumes, each
// under a DOS name of its own, in the order they were added: what the host
// command line makes of the host files, folders, archives and disk images
// it is given.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dos_volume.h"

namespace platform {

class PickedFilesVolume : public Volume {
 public:
  // Adds the file at place on source as entry (whose name is the DOS name it
  // shows under here); false when that name is taken already.
  bool Add(const VolumeEntry& entry, std::shared_ptr<Volume> source, VolumePlace place);
  bool Has(const std::string& dosName) const { return indexOfName_.count(dosName) != 0; }
  size_t Size() const { return entries_.size(); }

  bool Find(const VolumePlace& directory, const std::string& dosName, std::string* key) override;
  bool List(const VolumePlace& directory, std::vector<VolumeEntry>* entries) override;
  std::unique_ptr<VolumeFile> Open(const VolumePlace& file) override;
  std::string HostPathOf(const VolumePlace& place) override;

 private:
  struct Picked {
    std::shared_ptr<Volume> source;
    VolumePlace place;
  };
  const Picked* PickedAt(const VolumePlace& place) const;

  std::vector<VolumeEntry> entries_;
  std::vector<Picked> picked_;
  std::map<std::string, size_t> indexOfName_;
};

}  // namespace platform
