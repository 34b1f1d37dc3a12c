// What is odd about a MAG or MAKI01 file, and the `check` subcommand built
// on it: a MAG file passes when the viewer reads it as its header describes
// and shows the whole picture on the screen; a MAKI01 picture, which the
// viewer refuses, when its decoder finds the whole picture in it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "mag_contents.h"
#include "maki01_file.h"

namespace magtool {

struct Finding {
  bool fault;  // the viewer refuses the file or shows it wrong; otherwise a remark
  std::string text;
};

std::vector<Finding> FindingsOf(const codec::MagFile& file);
std::vector<Finding> FindingsOf(const codec::MakiFile& file);
// The same from the areas and what the flags need of them, for a caller
// that has walked the flags already.
std::vector<Finding> FindingsOf(const codec::MagFile& file, const codec::DataAreas& areas,
                                const codec::FlagNeeds& needs);
std::vector<Finding> FindingsOf(const codec::MakiFile& file, const codec::MakiAreas& areas,
                                const codec::FlagNeeds& needs);
// The findings of a MAG or MAKI01 file's bytes; false with the reason when
// they are neither.
bool FindingsOfBytes(std::vector<uint8_t> bytes, std::vector<Finding>* findings, std::string* error);

// mag check FILE...: prints each failing file with its reasons.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace magtool
