// What is odd about a MAG file, and the `check` subcommand built on it: a
// file passes when the viewer reads it as its header describes and shows the
// whole picture on the screen.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "mag_contents.h"

namespace magtool {

struct Finding {
  bool fault;  // the viewer refuses the file or shows it wrong; otherwise a remark
  std::string text;
};

std::vector<Finding> FindingsOf(const MagFile& file);

// mag check FILE...: prints each failing file with its reasons.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace magtool
