// The files a subcommand's arguments stand for: a file is itself ("-" is
// standard input); a folder stands for the MAG files in it (with -r, in its
// subfolders too), in path order; an archive or a PC-98 disk image ("disk.d88@2"
// for a later disk, "hd.hdi@p1" for a later partition) for the MAG files
// stored in it, in their stored order, each shown as "pics.lzh:SUB/A.MAG".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "safe_output.h"
#include "stored_tree.h"

namespace magtool {

struct InputFile {
  std::string shown;     // the name in messages and reports: "pics/SUB/A.MAG", "pics.lzh:A.MAG"
  std::string hostPath;  // a host file to read; empty for a stored member
  // A member of an archive or image: the tree it is listed in, the member's
  // id there (its place in the listing) and its stored size.
  std::shared_ptr<containers::StoredTree> tree;
  uint32_t member = 0;
  uint64_t size = 0;
  // Where its output goes when no directory is given, and the output's name
  // there without its extension ("SUB/A" for a file found in pics/SUB or
  // stored in the archive's folder SUB).
  std::string outputDirectory;
  std::string outputStem;
  std::optional<FileIdentity> identity;  // the host file it comes from, where there is one
  std::string error;  // the argument could not be read as any input: why
};

// The arguments' files in argument order. An argument that stands for no
// file at all (an empty folder, a damaged archive) gives one entry with its
// error set, so it is reported where it stood; so does each damaged
// directory of an archive or image, whose other members still follow, and
// each host folder that cannot be listed. Recursive walks a folder's
// subfolders.
std::vector<InputFile> ExpandArguments(const std::vector<std::string>& arguments, bool recursive);

// The identities of the inputs, for refusing an output that is one of them.
std::vector<FileIdentity> IdentitiesOf(const std::vector<InputFile>& inputs);

// The input's bytes; false with the reason. A stored tree reads one member
// at a time, so the members of one tree are read from one thread.
bool ReadInput(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error);

// A stored input's bytes read through another reader of its tree (one that
// StoredTree::Reopen gave, so that threads read members at once): the
// member is addressed by its id, the same in every reader of the listing.
bool ReadMemberThrough(containers::StoredTree& reader, const InputFile& input, std::vector<uint8_t>* bytes,
                       std::string* error);

}  // namespace magtool
