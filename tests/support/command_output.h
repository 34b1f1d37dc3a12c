// What a shell command prints on its standard output, for the tests that
// drive tmux and other programs through the shell.
#pragma once

#include <string>

namespace testing_host {

std::string CommandOutput(const std::string& command);

}  // namespace testing_host
