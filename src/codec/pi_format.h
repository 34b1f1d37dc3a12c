// The Pi picture's row of the format table.
#pragma once

#include "picture_format.h"

namespace codec {

extern const PictureFormat kPiFormat;

}  // namespace codec
