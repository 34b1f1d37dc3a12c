// The files a subcommand's arguments stand for: a file is itself ("-" is
// standard input); a folder stands for the MAG files in it (with -r, in its
// subfolders too), in path order; an archive or a PC-98 disk image ("disk.d88@2"
// for a later disk, "hd.hdi@p1" for a later partition) for the MAG files
// stored in it, in their stored order, each shown as "pics.lzh:SUB/A.MAG".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "safe_output.h"
#include "stored_tree.h"

namespace magtool {

// How an archive or image was opened, to open it again: topng's workers each
// read members through a tree of their own (a ReopenedTree), so members
// decode in parallel and each tree is read front to back.
struct TreeSource {
  std::string hostPath;
  bool diskImage = false;
  platform::DiskImageChoice choice;

  std::unique_ptr<platform::StoredTree> Open(std::string* error) const;
};

struct InputFile {
  std::string shown;     // the name in messages and reports: "pics/SUB/A.MAG", "pics.lzh:A.MAG"
  std::string hostPath;  // a host file to read; empty for a stored member
  // A member of an archive or image: the tree it is read from, how that
  // was opened, the member's id there and its stored size.
  std::shared_ptr<platform::StoredTree> tree;
  std::shared_ptr<const TreeSource> source;
  uint32_t member = 0;
  std::vector<std::string> storedPath;  // the stored names from the root to the member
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

// A tree opened again from a member's source. Ids belong to one opened tree
// (a disk image numbers entries as it lists them), so members are found here
// by their stored path, each folder listed once.
class ReopenedTree {
 public:
  bool Read(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error);

 private:
  std::optional<uint32_t> Find(const std::vector<std::string>& storedPath, std::string* error);

  std::unique_ptr<platform::StoredTree> tree_;
  std::map<uint32_t, std::vector<platform::StoredEntry>> listings_;
};

}  // namespace magtool
