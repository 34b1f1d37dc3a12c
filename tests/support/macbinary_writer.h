// Wraps a file's bytes as a Macintosh keeps them after a transfer: a
// 128-byte MacBinary header (the name, type and creator, the data fork's
// length), the data fork padded to 128 bytes, and a resource fork.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace macbinary_writer {

std::vector<uint8_t> Wrap(const std::vector<uint8_t>& dataFork, const std::string& name = "PICTURE",
                          uint32_t declaredLength = UINT32_MAX);

}  // namespace macbinary_writer
