// What `mag check` finds in a MAG file: it passes when the viewer reads it
// as its header describes and shows the whole picture on the screen.
#pragma once

#include <vector>

#include "mag_contents.h"
#include "picture_format.h"

namespace codec {

std::vector<Finding> FindingsOf(const MagFile& file);

}  // namespace codec
