#include "open_volume.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file_kind.h"
#include "host_folder_volume.h"
#include "stored_tree.h"
#include "stored_tree_volume.h"

namespace platform {

namespace {

// What a file that holds no tree is, in the words of a refusal.
const char* NoTreeReason(const containers::FileWhat& what, const char* otherwise) {
  return what.kind == containers::FileKind::kDosProgram ? containers::kProgramWithoutArchive : otherwise;
}

bool IsTree(const containers::FileWhat& what) {
  return what.kind == containers::FileKind::kArchive || what.kind == containers::FileKind::kDiskImage;
}

}  // namespace

// What the host file behind an argument holds is told as the tool tells it:
// a picture is no tree, whatever follows its signature. Only a disk image
// takes a choice written after its name ("disk.d88@1", "hd.hdi@p2").
bool HoldsStoredTree(const std::string& argument) { return IsTree(containers::WhatFileIs(argument)); }

std::shared_ptr<StoredTreeVolume> OpenStoredTree(const std::string& argument, std::string* error) {
  const containers::FileWhat what = containers::WhatFileIs(argument);
  std::unique_ptr<containers::StoredTree> tree;
  if (what.kind == containers::FileKind::kArchive) {
    tree = containers::OpenArchive(what.hostPath, error);
  } else if (what.kind == containers::FileKind::kDiskImage) {
    tree = containers::OpenDiskImage(what.hostPath, what.choice, error);
  } else {
    *error = NoTreeReason(what, "not an archive or a disk image");
  }
  if (!tree) return nullptr;
  return std::make_shared<StoredTreeVolume>(std::move(tree));
}

std::shared_ptr<Volume> OpenVolume(const std::string& argument, std::string* error) {
  struct stat status;
  const bool exists = stat(argument.c_str(), &status) == 0;
  if (exists && S_ISDIR(status.st_mode)) return std::make_shared<HostFolderVolume>(argument);
  const containers::FileWhat what = containers::WhatFileIs(argument);
  if (IsTree(what)) return OpenStoredTree(argument, error);
  *error = exists ? NoTreeReason(what, "not a folder, an archive or a disk image") : std::strerror(ENOENT);
  return nullptr;
}

}  // namespace platform
