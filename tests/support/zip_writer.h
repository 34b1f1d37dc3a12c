// A small ZIP writer of the tests: members stored or deflated under names of
// any bytes, as an archiver on DOS wrote them (version made by MS-DOS, no
// UTF-8 flag), for the names and sizes that the zip command cannot make; and
// a gzip stream of a tar archive whose members may be mostly zeros, made
// quickly by repeating one compressed block.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zip_writer {

struct Member {
  std::string name;  // stored bytes: "SUB\\A.MAG", Shift-JIS, a trailing "/" for a folder
  std::vector<uint8_t> data;
  bool deflate = false;
};

std::vector<uint8_t> Zip(const std::vector<Member>& members);

// A tar member of `zeros` bytes of zeros, or of the given data (not both);
// of another type ('2' a symbolic link, '1' a hard link to `link`) with
// neither. A name longer than the header holds goes in a GNU long-name
// member before it.
struct TarMember {
  TarMember(std::string name, uint64_t zeros, std::vector<uint8_t> data, char type = '0', std::string link = {})
      : name(std::move(name)), zeros(zeros), data(std::move(data)), type(type), link(std::move(link)) {}
  std::string name;
  uint64_t zeros = 0;
  std::vector<uint8_t> data;
  char type = '0';
  std::string link;
};
// The members as a tar archive in a gzip stream of several gzip members;
// each run of zeros is written as one compressed MiB repeated.
std::vector<uint8_t> TarGz(const std::vector<TarMember>& members);

}  // namespace zip_writer
