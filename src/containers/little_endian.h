// Little-endian fields as the PC-98's formats store them (LZH headers,
// MS-DOS programs, disk image headers, FAT), read from bytes in memory.
#pragma once

#include <cstdint>

namespace containers {

inline uint16_t Word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
inline uint32_t Dword(const uint8_t* bytes) { return Word(bytes) | static_cast<uint32_t>(Word(bytes + 2)) << 16; }

}  // namespace containers
