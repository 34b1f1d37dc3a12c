// The first bytes that tell a picture file: MAG's, MAKI01's (its two kinds)
// and Pi's signatures, and the MacBinary header a file keeps when it came
// through a Macintosh, its picture then 128 bytes in. The codec's format table and the tests of what a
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

// A MacBinary header: 128 bytes in front of the file's data fork, byte 0
// zero, byte 1 the name's length (1 to 63), bytes 74 and 82 zero, and the
// data fork's length big-endian in bytes 83 to 86.
inline constexpr size_t kMacBinaryHeaderBytes = 128;

inline bool HasMacBinaryHeader(const uint8_t* data, size_t size) {
  return size >= kMacBinaryHeaderBytes && data[0] == 0 && data[1] >= 1 && data[1] <= 63 && data[74] == 0 &&
         data[82] == 0;
}

inline uint32_t MacBinaryDataForkLength(const uint8_t* data) {
  return uint32_t{data[83]} << 24 | uint32_t{data[84]} << 16 | uint32_t{data[85]} << 8 | data[86];
}
