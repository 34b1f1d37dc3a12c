// Runs built programs as processes for the system tests, and small file
// helpers they share.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tool_test {

struct Run {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs program with the arguments in directory (the test's own when
// empty), standard input empty, the environment the test's own without its
// ZEDEZO_ variables, plus the given variables.
Run RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment = {},
               const std::string& directory = "");
// build/mag with the arguments.
Run RunMag(const std::vector<std::string>& arguments);

std::string MagPath();
std::string ViewerPath();
// The shared corpus of real MAG files beside the repository, or "" when
// this checkout has none.
std::string CorpusDir();

std::vector<uint8_t> ReadBytes(const std::string& path);

}  // namespace tool_test
