#include "open_volume.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host_folder_volume.h"
#include "stored_tree.h"
#include "stored_tree_volume.h"

namespace platform {

namespace {

bool IsRegularFile(const std::string& hostPath) {
  struct stat status;
  return stat(hostPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

enum class TreeKind { kNone, kArchive, kDiskImage };

// What the host file behind an argument holds. Only a disk image takes a
// choice written after its name ("disk.d88@1", "hd.hdi@p2").
TreeKind TreeKindOf(const std::string& argument, std::string* hostPath, containers::DiskImageChoice* choice) {
  *choice = containers::SplitDiskImageChoice(argument, hostPath);
  if (!IsRegularFile(*hostPath)) return TreeKind::kNone;
  if (*hostPath == argument && containers::IsArchive(*hostPath)) return TreeKind::kArchive;
  return containers::IsDiskImage(*hostPath) ? TreeKind::kDiskImage : TreeKind::kNone;
}

}  // namespace

bool HoldsStoredTree(const std::string& argument) {
  std::string hostPath;
  containers::DiskImageChoice choice;
  return TreeKindOf(argument, &hostPath, &choice) != TreeKind::kNone;
}

std::shared_ptr<StoredTreeVolume> OpenStoredTree(const std::string& argument, std::string* error) {
  std::string hostPath;
  containers::DiskImageChoice choice;
  std::unique_ptr<containers::StoredTree> tree;
  switch (TreeKindOf(argument, &hostPath, &choice)) {
    case TreeKind::kArchive:
      tree = containers::OpenArchive(hostPath, error);
      break;
    case TreeKind::kDiskImage:
      tree = containers::OpenDiskImage(hostPath, choice, error);
      break;
    case TreeKind::kNone:
      *error = containers::IsDosProgram(hostPath) ? containers::kProgramWithoutArchive : "not an archive or a disk image";
      break;
  }
  if (!tree) return nullptr;
  return std::make_shared<StoredTreeVolume>(std::move(tree));
}

std::shared_ptr<Volume> OpenVolume(const std::string& argument, std::string* error) {
  struct stat status;
  const bool exists = stat(argument.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return std::make_shared<HostFolderVolume>(argument);
  if (HoldsStoredTree(argument)) return OpenStoredTree(argument, error);
  if (!exists) {
    *error = std::strerror(ENOENT);
  } else {
    *error = containers::IsDosProgram(argument) ? containers::kProgramWithoutArchive : "not a folder, an archive or a disk image";
  }
  return nullptr;
}

}  // namespace platform
