// The `check` subcommand: each picture's findings as its format's reader
// gives them (a MAG file passes when the viewer shows it whole as its header
// describes; the other formats when their decoder finds the whole picture).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "mag_findings.h"
#include "maki01_findings.h"
#include "picture_format.h"

namespace magtool {

using codec::Finding;
using codec::FindingsOf;

// The findings of a picture file's bytes; false with the reason when no
// format reads them.
bool FindingsOfBytes(std::vector<uint8_t> bytes, std::vector<Finding>* findings, std::string* error);

// mag check FILE...: prints each failing file with its reasons.
int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace magtool
