/*
 * Joins the in-memory PNG codec to file reading and writing, passing on the first failure's
 * reason.
 */
#include "png_file.h"

#include <cstdint>
#include <vector>

#include "mag_contents.h"

namespace magtool {

bool WritePng(const std::string& path, const codec::IndexedImage& image, std::string* error, int workers,
              ExistingOutput existing) {
  std::vector<uint8_t> png;
  // Encoding finishes before the target is touched, so a picture that cannot be encoded opens no
  // file.
  return codec::EncodePng(image, &png, error, workers) && WriteOutputFile(path, png, existing, error);
}

bool ReadPng(const std::string& path, codec::PngPicture* picture, std::string* error) {
  std::vector<uint8_t> bytes;
  return codec::ReadFileBytes(path, &bytes, error) && codec::DecodePng(bytes, picture, error);
}

}  // namespace magtool
