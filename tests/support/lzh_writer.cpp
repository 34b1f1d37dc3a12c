/*
 * Builds LZH archives in memory: Write lays down one member's header and then its data as given,
 * and Archive joins members. Header sizes depend on what follows them, so Write chains the
 * extended headers before it writes the fixed fields, and for levels 0 and 1 it fills the count
 * and checksum last. Lh5Zeros stands apart and emits a compressed stream bit by bit.
 */
#include "lzh_writer.h"

#include <algorithm>
#include <ctime>

namespace lzh_writer {

namespace {

// Low byte first; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutBytes(std::vector<uint8_t>* out, const std::string& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

// Date in the high word, time in the low word, in UTC.
uint32_t DosStamp(int64_t unixTime) {
  const time_t time = static_cast<time_t>(unixTime);
  struct tm utc;
  gmtime_r(&time, &utc);
  // Years count from 1980 and seconds in steps of two. 1995-05-09 06:13:20 gives the date 15, 5, 9
  // = 1EA9h and the clock 6, 13, 10 = 31AAh, so the stamp is 1EA931AAh.
  const uint32_t date = ((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday;
  const uint32_t clock = (utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2);
  return date << 16 | clock;
}

// The last '\' that is no second byte of a Shift-JIS character.
size_t LastSeparator(const std::string& path) {
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(path[i]);
    // Skips the second byte of a two-byte character, since it can be 5Ch, the same value as '\';
    // 83h 5Ch, for example, is one character and no separator.
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      ++i;
    } else if (path[i] == '\\') {
      cut = i;
    }
  }
  return cut;
}

// "A\B\C.MAG" gives the name "C.MAG" and the folders "A", FFh, "B", FFh. Without a separator the
// folders stay empty, and Write then adds no folder header.
void SplitPath(const std::string& path, std::string* folders, std::string* name) {
  const size_t cut = LastSeparator(path);
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
  folders->clear();
  if (cut == std::string::npos) return;
  for (const char c : path.substr(0, cut)) *folders += c == '\\' ? '\xFF' : c;
  *folders += '\xFF';
}

// The fields from the method to the level, in every level's places.
void PutCommon(std::vector<uint8_t>* out, const Member& member, uint32_t packed, uint32_t stamp, uint8_t attribute) {
  PutBytes(out, member.folder ? "-lhd-" : "-lh0-");
  Put32(out, packed);
  Put32(out, static_cast<uint32_t>(member.data.size()));
  Put32(out, stamp);
  out->push_back(attribute);
  out->push_back(static_cast<uint8_t>(member.level));
}

// An extended header of the levels 1 to 3: type, data, and room for the
// size of the next one, 2 or 4 bytes.
std::vector<uint8_t> Extended(uint8_t type, const std::string& data, size_t sizeWidth) {
  std::vector<uint8_t> block{type};
  PutBytes(&block, data);
  block.resize(block.size() + sizeWidth);
  return block;
}

// Chains the blocks: each one's last bytes give the next one's size.
std::vector<uint8_t> Chain(std::vector<std::vector<uint8_t>> blocks, size_t sizeWidth, uint32_t* firstSize) {
  // A block's size includes its own size field, and the last block gets 0. At level 2, "X\A.MAG"
  // makes a name block of 1 + 5 + 2 = 8 bytes and a folder block of 1 + 2 + 2 = 5: firstSize is 8,
  // the first block ends in 5 and the second in 0.
  std::vector<uint8_t> out;
  *firstSize = blocks.empty() ? 0 : static_cast<uint32_t>(blocks[0].size());
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint32_t next = i + 1 < blocks.size() ? static_cast<uint32_t>(blocks[i + 1].size()) : 0;
    std::vector<uint8_t>& block = blocks[i];
    for (size_t b = 0; b < sizeWidth; ++b) block[block.size() - sizeWidth + b] = static_cast<uint8_t>(next >> (8 * b));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace

uint16_t Crc16(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0;
  for (const uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

std::vector<uint8_t> Write(const Member& member) {
  std::string folders, name;
  SplitPath(member.path, &folders, &name);
  const uint16_t crc = Crc16(member.data);
  const uint32_t size = static_cast<uint32_t>(member.data.size());
  std::vector<uint8_t> header;
  if (member.level <= 1) {
    // Levels 0 and 1: the byte count and checksum go in front at the end.
    header = {0, 0};
    std::vector<uint8_t> extended;
    uint32_t firstSize = 0;
    if (member.level == 1 && !folders.empty()) extended = Chain({Extended(0x02, folders, 2)}, 2, &firstSize);
    const std::string storedName = member.level == 0 ? member.path : name;
    // Level 1 counts the extended headers in the packed size; levels 2 and 3 below pass the data's
    // size alone.
    PutCommon(&header, member, size + static_cast<uint32_t>(extended.size()), DosStamp(member.unixTime), 0x20);
    header.push_back(static_cast<uint8_t>(storedName.size()));
    PutBytes(&header, storedName);
    Put16(&header, crc);
    if (member.level == 1) {
      header.push_back('M');
      Put16(&header, firstSize);
    }
    // The count leaves out these first two bytes, and the extended headers are appended only
    // afterwards, so neither count nor checksum covers them. One byte holds the count, which at
    // level 0 is 22 plus the name's length: at most 233 bytes of name fit.
    header[0] = static_cast<uint8_t>(header.size() - 2);
    uint8_t sum = 0;
    for (size_t i = 2; i < header.size(); ++i) sum = static_cast<uint8_t>(sum + header[i]);
    header[1] = sum;
    header.insert(header.end(), extended.begin(), extended.end());
  } else {
    const size_t sizeWidth = member.level == 3 ? 4 : 2;
    std::vector<std::vector<uint8_t>> blocks{Extended(0x01, name, sizeWidth)};
    if (!folders.empty()) blocks.push_back(Extended(0x02, folders, sizeWidth));
    uint32_t firstSize = 0;
    const std::vector<uint8_t> extended = Chain(blocks, sizeWidth, &firstSize);
    // The fixed fields up to and including the first extended size; changing a field below means
    // changing these numbers, because total is written before the header is complete.
    const size_t fixedSize = member.level == 3 ? 32 : 26;
    const uint32_t total = static_cast<uint32_t>(fixedSize + extended.size());
    Put16(&header, member.level == 3 ? 4 : total);
    PutCommon(&header, member, size, static_cast<uint32_t>(member.unixTime), 0x20);
    Put16(&header, crc);
    header.push_back('U');
    if (member.level == 3) {
      Put32(&header, total);
      Put32(&header, firstSize);
    } else {
      Put16(&header, firstSize);
    }
    header.insert(header.end(), extended.begin(), extended.end());
  }
  header.insert(header.end(), member.data.begin(), member.data.end());
  return header;
}

std::vector<uint8_t> Archive(const std::vector<Member>& members) {
  std::vector<uint8_t> out;
  for (const Member& member : members) {
    const std::vector<uint8_t> bytes = Write(member);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.push_back(0);
  return out;
}

std::vector<uint8_t> Lh5Zeros(uint64_t size) {
  std::vector<uint8_t> out;
  uint32_t pending = 0;
  int bits = 0;
  const auto put = [&](uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      pending = pending << 1 | ((value >> i) & 1);
      if (++bits == 8) {
        out.push_back(static_cast<uint8_t>(pending));
        pending = 0;
        bits = 0;
      }
    }
  };
  for (uint64_t left = size; left > 0;) {
    // The count of codes is a 16-bit field, hence the limit. The last block rounds up: 300 bytes
    // take 2 codes, which stand for 512, so a decoder has to stop at the size it was told.
    const uint64_t codes = std::min<uint64_t>(65535, (left + 255) / 256);
    put(static_cast<uint32_t>(codes), 16);
    put(0, 5), put(0, 5);    // the table of code lengths: one symbol
    // A count of 0 says that one symbol follows and takes no bits in the data. Lengths start at 3
    // with code 256, so 256 bytes are 256 + 256 - 3 = 509.
    put(0, 9), put(509, 9);  // the codes: copy 256 bytes
    put(0, 4), put(0, 4);    // the distances: 1
    left -= std::min(left, codes * 256);
  }
  while (bits != 0) put(0, 1);
  return out;
}

}  // namespace lzh_writer
