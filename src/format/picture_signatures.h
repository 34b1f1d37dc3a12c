// The first bytes that tell a picture file: MAG's, MAKI01's (its two kinds)
// and Pi's signatures, and the MacBinary header a file keeps when it came
// through a Macintosh. The codec's format table and the tests of what a
// file is both ask these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::string_view kMagSignature = "MAKI02  ";
inline constexpr std::string_view kMaki01ASignature = "MAKI01A ";
inline constexpr std::string_view kMaki01BSignature = "MAKI01B ";
inline constexpr std::string_view kPiSignature = "Pi";

inline bool BeginsWith(const uint8_t* data, size_t size, std::string_view signature) {
  return size >= signature.size() && std::memcmp(data, signature.data(), signature.size()) == 0;
}

inline bool IsMagPicture(const uint8_t* data, size_t size) { return BeginsWith(data, size, kMagSignature); }

inline bool IsMaki01Picture(const uint8_t* data, size_t size) {
  return BeginsWith(data, size, kMaki01ASignature) || BeginsWith(data, size, kMaki01BSignature);
}

inline bool IsPiPicture(const uint8_t* data, size_t size) { return BeginsWith(data, size, kPiSignature); }
