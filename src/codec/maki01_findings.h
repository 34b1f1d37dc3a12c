// What `mag check` finds in a MAKI01 picture, which the viewer refuses: it
// passes when its decoder finds the whole picture in it.
#pragma once

#include <vector>

#include "maki01_file.h"
#include "picture_format.h"

namespace codec {

std::vector<Finding> FindingsOf(const MakiFile& file);

}  // namespace codec
