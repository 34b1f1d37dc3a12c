// The signatures that begin the picture files this system reads: a file
// that begins with one is that picture, whatever bytes follow it (an
// archive appended to a MAG file does not make it an archive).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace format {

inline constexpr std::string_view kMagSignature = "MAKI02  ";
inline constexpr std::string_view kMaki01ASignature = "MAKI01A ";
inline constexpr std::string_view kMaki01BSignature = "MAKI01B ";

inline constexpr std::string_view kPictureSignatures[] = {kMagSignature, kMaki01ASignature, kMaki01BSignature};

// The bytes to read from a file's start to test every signature.
inline constexpr size_t kLongestPictureSignature = 8;

inline bool BeginsWithPictureSignature(const uint8_t* bytes, size_t size) {
  const std::string_view start(reinterpret_cast<const char*>(bytes), size);
  return std::any_of(std::begin(kPictureSignatures), std::end(kPictureSignatures),
                     [&](std::string_view signature) { return start.starts_with(signature); });
}

}  // namespace format
