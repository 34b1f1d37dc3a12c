// A small LZH writer of the tests: members stored without compression
// (-lh0-) under each header level, folders (-lhd-), and bytes to damage,
// for what the archivers at hand cannot write (level 3, Shift-JIS names,
// broken members).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lzh_writer {

struct Member {
  int level = 0;
  // Folders and name as Shift-JIS bytes, the folders separated by '\'.
  std::string path;
  std::vector<uint8_t> data;
  bool folder = false;
  int64_t unixTime = 800000000000 / 1000;  // 1995-05-09 06:13:20 UTC
};

// The CRC-16 that LZH headers keep (polynomial A001h, reflected, from 0).
uint16_t Crc16(const std::vector<uint8_t>& bytes);

// One member: its header and data.
std::vector<uint8_t> Write(const Member& member);
// The members and the closing zero byte.
std::vector<uint8_t> Archive(const std::vector<Member>& members);

// An -lh5- stream that decodes to `size` zero bytes in a few bytes a 16 MiB:
// each block's tables hold one symbol, a copy of 256 bytes at distance 1,
// which costs no bits at all, as a hostile archive would write it.
std::vector<uint8_t> Lh5Zeros(uint64_t size);

}  // namespace lzh_writer
