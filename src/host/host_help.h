// The host's own options, --help and --version, answered before the
// emulated machine starts: they are long GNU options that no DOS command
// line of the viewer uses.
#pragma once

#include <cstdio>

namespace host {

// When an argument is --help or --version, prints the answer on out and
// gives true; the caller then ends with status 0.
bool AnswerHostOption(int argc, char* argv[], const char* version, std::FILE* out);

}  // namespace host
