// What `mag check` finds in a MAKI01 picture, which the viewer refuses: it
// passes when its decoder finds the whole picture in it.
#pragma once

#include <vector>

#include "maki01_file.h"
#include "picture_format.h"

namespace codec {

std::vector<Finding> FindingsOf(const MakiFile& file);
// The same from the areas and what the flags need of them, for a caller
// that has walked the flags already.
std::vector<Finding> FindingsOf(const MakiFile& file, const MakiAreas& areas, const FlagNeeds& needs);

}  // namespace codec
