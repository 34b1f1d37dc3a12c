// The MAG picture's row of the format table.
#pragma once

#include "picture_format.h"

namespace codec {

extern const PictureFormat kMagFormat;

}  // namespace codec
