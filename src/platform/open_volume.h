// The volume a host path shows as: a folder, or the tree stored in an
// archive or a disk image. Used for mapped drives and by the host command
// line.
#pragma once

#include <memory>
#include <string>

#include "dos_volume.h"

namespace platform {

// True when the host path names a file that holds a stored tree.
bool HoldsStoredTree(const std::string& hostPath);
// nullptr with a reason ("not a folder, an archive or a disk image",
// the reader's words for a damaged one).
std::shared_ptr<Volume> OpenVolume(const std::string& hostPath, std::string* error);

}  // namespace platform
