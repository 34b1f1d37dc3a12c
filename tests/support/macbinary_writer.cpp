/*
 * Lays out a zeroed header with fields at fixed offsets, the zero-padded data fork and a 40-byte
 * filler resource fork.
 */
#include "macbinary_writer.h"

#include <algorithm>

namespace macbinary_writer {

namespace {

void PutBigEndian32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

std::vector<uint8_t> Wrap(const std::vector<uint8_t>& dataFork, const std::string& name, uint32_t declaredLength) {
  std::vector<uint8_t> out(128, 0);
  const size_t nameLength = std::min<size_t>(name.size(), 63);
  out[1] = static_cast<uint8_t>(nameLength);
  std::copy_n(name.begin(), nameLength, out.begin() + 2);
  const std::string typeAndCreator = "MAG ZDZO";
  std::copy(typeAndCreator.begin(), typeAndCreator.end(), out.begin() + 65);
  // UINT32_MAX asks for the true length. Another value changes the header field alone: the data
  // and its padding still follow the real size.
  const uint32_t length = declaredLength == UINT32_MAX ? static_cast<uint32_t>(dataFork.size()) : declaredLength;
  PutBigEndian32(out, 83, length);
  const std::vector<uint8_t> resourceFork(40, 0x5A);
  PutBigEndian32(out, 87, static_cast<uint32_t>(resourceFork.size()));
  out.insert(out.end(), dataFork.begin(), dataFork.end());
  // Rounds up to whole 128-byte blocks; the header is one itself, so 100 data bytes end at 256.
  out.resize((out.size() + 127) / 128 * 128, 0);
  out.insert(out.end(), resourceFork.begin(), resourceFork.end());
  return out;
}

}  // namespace macbinary_writer
