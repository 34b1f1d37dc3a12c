// What `mag check` finds in a MAG file: it passes when the viewer reads it
// as its header describes and shows the whole picture on the screen.
#pragma once

#include <vector>

#include "mag_contents.h"
#include "picture_format.h"

namespace codec {

std::vector<Finding> FindingsOf(const MagFile& file);
// The same from the areas and what the flags need of them, for a caller
// that has walked the flags already.
std::vector<Finding> FindingsOf(const MagFile& file, const DataAreas& areas, const FlagNeeds& needs);

}  // namespace codec
