// LZH archives (LHarc, LHA, LArc and PMarc methods; headers of levels 0 to
// 3), plain or self-extracting, as stored trees: the headers are read here,
// the data decoded by liblhasa's decoders.
#pragma once

#include <memory>
#include <string>

#include "stored_tree.h"

namespace containers {

// True when the file begins with an LZH member header, or is an MS-DOS
// program with an LZH archive behind its image (a self-extracting archive).
bool IsLzhArchive(const std::string& hostPath);
std::unique_ptr<StoredTree> OpenLzhArchive(const std::string& hostPath, std::string* error);

}  // namespace containers
