// The first bytes that tell a picture file: MAG's, MAKI01's (its two kinds)
// and Pi's signatures, and the MacBinary header a file keeps when it came
// through a Macintosh, its picture then 128 bytes in. The codec's format
// table tests these, and so does the one answer to what a file is: a file
// that begins with a picture is that picture, whatever bytes follow it (an
// archive appended to a MAG file does not make it an archive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace format {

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

// Pi's two letters alone begin many other files (a D88 disk named
// "Pictures", an LZH header 50h bytes long): taken for certain only where
// the comment's closing 0 byte follows within the bytes read and the bits
// a pixel after it are 4 or 8.
inline bool HasPiHeader(const uint8_t* data, size_t size) {
  if (!IsPiPicture(data, size)) return false;
  const void* end = std::memchr(data + kPiSignature.size(), 0, size - kPiSignature.size());
  if (end == nullptr) return false;
  const size_t bitsAt = static_cast<size_t>(static_cast<const uint8_t*>(end) - data) + 4;
  return bitsAt < size && (data[bitsAt] == 4 || data[bitsAt] == 8);
}

// The bytes to read from a file's start for BeginsWithPictureSignature: a
// MacBinary header and a Pi comment of some length after it.
inline constexpr size_t kPictureProbeBytes = kMacBinaryHeaderBytes + 4096;

inline bool BeginsWithBarePicture(const uint8_t* data, size_t size) {
  return IsMagPicture(data, size) || IsMaki01Picture(data, size) || HasPiHeader(data, size);
}

// Whether the bytes read from a file's start (up to kPictureProbeBytes)
// begin a picture, bare or behind a MacBinary header.
inline bool BeginsWithPictureSignature(const uint8_t* data, size_t size) {
  return BeginsWithBarePicture(data, size) ||
         (HasMacBinaryHeader(data, size) &&
          BeginsWithBarePicture(data + kMacBinaryHeaderBytes, size - kMacBinaryHeaderBytes));
}

// Whether the bytes read from a file's start may begin a picture: any of
// the signatures, bare or behind a MacBinary header. Worth reading the rest
// of a stored file for; not enough to take a file for a picture rather
// than an archive or a disk image.
inline bool MayBePicture(const uint8_t* data, size_t size) {
  const auto signed_ = [](const uint8_t* bytes, size_t length) {
    return IsMagPicture(bytes, length) || IsMaki01Picture(bytes, length) || IsPiPicture(bytes, length);
  };
  return signed_(data, size) ||
         (HasMacBinaryHeader(data, size) && signed_(data + kMacBinaryHeaderBytes, size - kMacBinaryHeaderBytes));
}

}  // namespace format
