/*
 * Builds ZIP archives and gzipped tar archives in memory, field by field, with zlib doing the
 * compression and the CRC. Zip writes each member's header and data to the output while collecting
 * the central directory in a second buffer, which is appended once all offsets are known. TarGz
 * gathers tar blocks in a pending buffer and compresses them in pieces, which lets it insert a
 * ready-made compressed block for long runs of zeros.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace zip_writer {

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, with bits above 16 dropped; through Put32 the value 0x04034B50 comes out as 50
// 4B 03 04.
void Put16(Bytes* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void PutBytes(Bytes* out, const std::string& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }
void PutBytes(Bytes* out, const Bytes& bytes) { out->insert(out->end(), bytes.begin(), bytes.end()); }

// Deflated bytes: raw (windowBits -15) for ZIP, gzip-wrapped (31) for gzip.
Bytes Deflate(const Bytes& data, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // The room must cover the worst case, because deflate is called just once with Z_FINISH;
  // total_out then gives the length to keep.
  Bytes out(deflateBound(&stream, data.size()) + 32);
  stream.next_in = const_cast<Bytes::value_type*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The date packs years since 1980, month and day, here 1980 + 15, 5 and 9; the time packs hours,
// minutes and seconds halved, so 10 stands for 20 seconds.
constexpr uint16_t kDosDate = (15 << 9) | (5 << 5) | 9, kDosTime = (6 << 11) | (13 << 5) | 10;

}  // namespace

Bytes Zip(const std::vector<Member>& members) {
  Bytes out, directory;
  for (const Member& member : members) {
    const uint32_t crc = static_cast<uint32_t>(crc32(0, member.data.data(), static_cast<uInt>(member.data.size())));
    const Bytes stored = member.deflate ? Deflate(member.data, -15) : member.data;
    // Taken before the local header is written, since the central entry must point to the start of
    // that header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // Both headers share these fields in this order; the central one adds a field in front and the
    // block before the name.
    const auto header = [&](Bytes* to, bool central) {
      Put32(to, central ? 0x02014B50 : 0x04034B50);
      if (central) Put16(to, 20);  // made by MS-DOS, version 2.0
      Put16(to, 20);
      Put16(to, 0);
      Put16(to, member.deflate ? 8 : 0);
      Put16(to, kDosTime);
      Put16(to, kDosDate);
      Put32(to, crc);
      Put32(to, static_cast<uint32_t>(stored.size()));
      Put32(to, static_cast<uint32_t>(member.data.size()));
      Put16(to, static_cast<uint32_t>(member.name.size()));
      Put16(to, 0);
      if (central) {
        Put16(to, 0);
        Put16(to, 0);
        Put16(to, 0);
        // Sets the DOS directory attribute for a name ending in a slash. The name must not be
        // empty, as back() needs a character.
        Put32(to, member.name.back() == '/' ? 0x10 : 0);
        Put32(to, offset);
      }
      PutBytes(to, member.name);
    };
    header(&out, false);
    PutBytes(&out, stored);
    header(&directory, true);
  }
  const uint32_t directoryAt = static_cast<uint32_t>(out.size());
  PutBytes(&out, directory);
  Put32(&out, 0x06054B50);
  Put16(&out, 0);
  Put16(&out, 0);
  // The count fields hold 16 bits, so 65537 members are recorded as 1.
  Put16(&out, static_cast<uint32_t>(members.size() & 0xFFFF));
  Put16(&out, static_cast<uint32_t>(members.size() & 0xFFFF));
  Put32(&out, static_cast<uint32_t>(directory.size()));
  Put32(&out, directoryAt);
  Put16(&out, 0);
  return out;
}

Bytes TarGz(const std::vector<TarMember>& members) {
  Bytes out;
  // Each call appends a complete gzip member; a reader joins consecutive members into one stream.
  const auto compressed = [&](const Bytes& data) { PutBytes(&out, Deflate(data, 31)); };
  const Bytes zeroMiB(1 << 20, 0);
  const Bytes zeroBlock = Deflate(zeroMiB, 31);
  Bytes pending;  // bytes not yet compressed
  const auto putHeader = [&](const std::string& name, uint64_t size, char type, const std::string& link) {
    Bytes header(512, 0);
    std::memcpy(header.data(), name.data(), std::min<size_t>(name.size(), 99));
    std::snprintf(reinterpret_cast<char*>(&header[100]), 8, "%07o", 0644);
    std::snprintf(reinterpret_cast<char*>(&header[108]), 8, "%07o", 0);
    std::snprintf(reinterpret_cast<char*>(&header[116]), 8, "%07o", 0);
    // Eleven octal digits and a terminating zero fill the field, so sizes must stay below 8 GiB.
    std::snprintf(reinterpret_cast<char*>(&header[124]), 12, "%011llo", static_cast<unsigned long long>(size));
    std::snprintf(reinterpret_cast<char*>(&header[136]), 12, "%011o", 800000000u);
    header[156] = static_cast<uint8_t>(type);
    std::memcpy(&header[157], link.data(), std::min<size_t>(link.size(), 99));
    std::memcpy(&header[257], "ustar", 6);
    std::memcpy(&header[263], "00", 2);
    // The checksum counts its own field as eight spaces, so they must be in place before the sum
    // and every other field must be final.
    std::memset(&header[148], ' ', 8);
    unsigned sum = 0;
    for (uint8_t byte : header) sum += byte;
    std::snprintf(reinterpret_cast<char*>(&header[148]), 8, "%06o", sum);
    PutBytes(&pending, header);
  };
  for (const TarMember& member : members) {
    // A name too long for the header goes before it in a GNU long-name
    // member.
    if (member.name.size() > 99) {
      // The size includes the name's terminating zero, which the padding below supplies: a
      // 100-byte name is recorded as 101 and fills one 512-byte block.
      putHeader("././@LongLink", member.name.size() + 1, 'L', "");
      PutBytes(&pending, Bytes(member.name.begin(), member.name.end()));
      pending.resize((pending.size() + 1 + 511) / 512 * 512, 0);
    }
    const uint64_t size = member.zeros + member.data.size();
    putHeader(member.name, size, member.type, member.link);
    PutBytes(&pending, member.data);
    uint64_t zeros = member.zeros;
    if (zeros >= zeroMiB.size()) {
      // What is pending, this member's header included, must go out before the zero blocks to keep
      // the archive's order. For 3 MiB + 5 zeros, three blocks follow and the last 5 bytes go to
      // pending. A whole MiB is a multiple of 512, so the padding below still comes out right.
      compressed(pending);
      pending.clear();
      for (; zeros >= zeroMiB.size(); zeros -= zeroMiB.size()) PutBytes(&out, zeroBlock);
    }
    pending.resize(pending.size() + zeros, 0);
    pending.resize((pending.size() + 511) / 512 * 512, 0);
  }
  // Two 512-byte blocks of zeros mark the end of a tar archive.
  pending.resize(pending.size() + 1024, 0);
  compressed(pending);
  return out;
}

}  // namespace zip_writer
