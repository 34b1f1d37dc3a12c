// FAT12 and FAT16 volumes of disk images as stored trees, read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "disk_bytes.h"
#include "stored_tree.h"

namespace containers {

// True when the bytes at offset begin a FAT volume: a usable boot sector,
// or a floppy whose zeroed boot sector DOS would read with the standard one
// of its geometry.
bool IsFatVolume(const DiskBytes& disk, uint64_t offset);
// The bytes the boot sector at offset says its volume takes; 0 when it has
// no usable parameter block.
uint64_t DeclaredVolumeBytes(const DiskBytes& disk, uint64_t offset);

// Opens the volume at offset (size bytes long) of the disk; `kind` names the
// container for Kind(). nullptr with the reason.
std::unique_ptr<StoredTree> OpenFatVolume(std::shared_ptr<const DiskBytes> disk, uint64_t offset, uint64_t size,
                                          const std::string& kind, std::string* error);

}  // namespace containers
