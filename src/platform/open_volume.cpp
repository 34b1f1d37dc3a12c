#include "open_volume.h"

#include <sys/stat.h>

#include <cstring>

#include "host_folder_volume.h"
#include "stored_tree.h"

namespace platform {

namespace {

bool IsRegularFile(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::shared_ptr<StoredTreeVolume> OpenStoredTree(const std::string& hostPath, std::string* error) {
  std::unique_ptr<StoredTree> tree = OpenArchive(hostPath, error);
  if (!tree) return nullptr;
  return std::make_shared<StoredTreeVolume>(std::move(tree));
}

bool HoldsStoredTree(const std::string& hostPath) { return IsRegularFile(hostPath) && IsArchive(hostPath); }

std::shared_ptr<Volume> OpenVolume(const std::string& hostPath, std::string* error) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(status.st_mode)) return std::make_shared<HostFolderVolume>(hostPath);
  if (S_ISREG(status.st_mode) && IsArchive(hostPath)) return OpenStoredTree(hostPath, error);
  *error = "not a folder, an archive or a disk image";
  return nullptr;
}

}  // namespace platform
