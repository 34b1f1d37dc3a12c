// The files a subcommand's arguments stand for: a file is itself ("-" is
// standard input), a folder stands for the MAG files in it and in its
// subfolders, in name order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "safe_output.h"

namespace magtool {

struct InputFile {
  std::string shown;     // the name in messages and reports: "pics/SUB/A.MAG"
  std::string hostPath;  // the host file to read
  // Where its output goes when no directory is given, and the output's name
  // there without its extension ("SUB/A" for a file found in pics/SUB).
  std::string outputDirectory;
  std::string outputStem;
  std::optional<FileIdentity> identity;  // the host file it comes from, where there is one
  std::string error;  // the argument could not be read as any input: why
};

// The arguments' files in argument order. An argument that stands for no
// file at all (an empty folder, a folder that cannot be listed) gives one
// entry with its error set, so it is reported where it stood.
std::vector<InputFile> ExpandArguments(const std::vector<std::string>& arguments);

// The identities of the inputs, for refusing an output that is one of them.
std::vector<FileIdentity> IdentitiesOf(const std::vector<InputFile>& inputs);

// The input's bytes; false with the reason.
bool ReadInput(const InputFile& input, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace magtool
