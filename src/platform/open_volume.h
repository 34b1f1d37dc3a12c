// The volume a host path shows as: a folder, or the tree stored in an
// archive or a disk image. Used for mapped drives and by the host command
// line.
#pragma once

#include <memory>
#include <string>

#include "dos_volume.h"

namespace platform {

// Declared in stored_tree_volume.h, which the rooms that read its tree
// include with the containers' headers.
class StoredTreeVolume;

// Each takes a host path, or for a disk image also the path with a choice
// of disk or partition after it (SplitDiskImageChoice: "disk.d88@1").

// True when the argument names a host file that holds a stored tree.
bool HoldsStoredTree(const std::string& argument);
// The stored tree of an archive or disk image; nullptr with the reader's
// reason.
std::shared_ptr<StoredTreeVolume> OpenStoredTree(const std::string& argument, std::string* error);
// nullptr with a reason ("not a folder, an archive or a disk image",
// the reader's words for a damaged one).
std::shared_ptr<Volume> OpenVolume(const std::string& argument, std::string* error);

}  // namespace platform
