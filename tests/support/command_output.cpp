/*
 * Runs a command through the shell and collects its standard output; a pipe that fails to open
 * gives an empty string.
 */
#include "command_output.h"

#include <cstdio>

namespace testing_host {

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
  pclose(pipe);
  return out;
}

}  // namespace testing_host
