// Every file DOS opens, whatever volume holds it (a host folder, an archive
// or disk image, the picked files), ends where a MAG comment passes the
// bound the tool keeps too (kMostStoredCommentBytes, stored_tree.h): a file
// that begins as a MAG file and has no 1Ah within that many bytes of its
// start reads as those bytes alone. The program copies the comment to the
// console byte by byte, so a file of gigabytes behind the signature (a
// sparse one costs its owner nothing) would otherwise keep it copying for
// minutes. Every other file, and a MAG file whose comment ends within the
// bound, reads byte for byte as the volume gives it.
#pragma once

#include <memory>

#include "dos_volume.h"

namespace platform {

// The file as DOS reads it; nullptr stays nullptr.
std::unique_ptr<VolumeFile> BoundMagComment(std::unique_ptr<VolumeFile> file);

}  // namespace platform
