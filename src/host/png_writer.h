// Writes an RGB picture as a PNG file through libpng.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// pixels: width x height values 0x00RRGGBB, row by row. False, with the
// reason in *error, when the file cannot be written.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error);

}  // namespace host
