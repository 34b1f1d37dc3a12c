// PNG files of the tool: written through the tool's safe output, read whole
// and decoded in memory.
#pragma once

#include <string>

#include "png_bytes.h"
#include "safe_output.h"

namespace magtool {

// Writes the PNG of the image, compressing on up to workers threads,
// through a temporary file: a failed write leaves what was there before.
bool WritePng(const std::string& path, const codec::IndexedImage& image, std::string* error, int workers = 1,
              ExistingOutput existing = ExistingOutput::kReplace);

bool ReadPng(const std::string& path, codec::PngPicture* picture, std::string* error);

}  // namespace magtool
