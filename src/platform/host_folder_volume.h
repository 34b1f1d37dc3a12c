// A host folder as a DOS volume: C: is the host's root with the host's
// current directory as its own, a mapped drive is the folder it names. Host
// names show as their DOS names (short aliases where they have none), kept
// for the run; directories list in creation order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "dos_volume.h"

namespace platform {

namespace dosnames {
class DirectoryNames;
}

class HostFolderVolume : public Volume {
 public:
  explicit HostFolderVolume(const std::string& hostRoot);
  ~HostFolderVolume() override;

  VolumePlace CurrentDirectory() override;
  bool Find(const VolumePlace& directory, const std::string& dosName, std::string* key) override;
  bool List(const VolumePlace& directory, std::vector<VolumeEntry>* entries) override;
  std::unique_ptr<VolumeFile> Open(const VolumePlace& file) override;
  std::string HostPathOf(const VolumePlace& place) override;
  // Whether the directory's last listing stopped at the cap on entries one
  // folder lists (kMostArchiveMembers, as for archives and disk images).
  bool ListedInPart(const VolumePlace& directory);

 private:
  struct Directory;
  Directory& DirectoryAt(const std::string& hostDirectory);

  std::string root_;  // absolute, normalised
  std::map<std::string, std::unique_ptr<Directory>> directories_;
};

}  // namespace platform
