#include "viewer_variables.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace test_environment {

void ClearViewerVariables() {
  // The names first: unsetting one while walking the environment moves the
  // entries that follow it.
  static constexpr char kPrefix[] = "ZEDEZO_";
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, kPrefix, sizeof kPrefix - 1) != 0) continue;
    const char* equals = std::strchr(*entry, '=');
    names.emplace_back(*entry, equals != nullptr ? equals - *entry : std::strlen(*entry));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

}  // namespace test_environment
