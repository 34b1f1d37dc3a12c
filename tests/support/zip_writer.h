// A small ZIP writer of the tests: members stored or deflated under names of
// any bytes, as an archiver on DOS wrote them (version made by MS-DOS, no
// UTF-8 flag), for the names and sizes that the zip command cannot make; and
// a gzip stream of a tar archive whose members may be mostly zeros, made
// quickly by repeating one compressed block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zip_writer {

struct Member {
  std::string name;  // stored bytes: "SUB\\A.MAG", Shift-JIS, a trailing "/" for a folder
  std::vector<uint8_t> data;
  bool deflate = false;
};

std::vector<uint8_t> Zip(const std::vector<Member>& members);

// A tar member of `zeros` bytes of zeros, or of the given data (not both).
struct TarMember {
  std::string name;
  uint64_t zeros = 0;
  std::vector<uint8_t> data;
};
// The members as a tar archive in a gzip stream of several gzip members;
// each run of zeros is written as one compressed MiB repeated.
std::vector<uint8_t> TarGz(const std::vector<TarMember>& members);

}  // namespace zip_writer
