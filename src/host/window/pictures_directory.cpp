/*
 * Scans the text of user-dirs.dirs line by line for the pictures setting, then checks the result
 * against the file system. The parser works only on the text and home path it is given; the
 * functions after it supply both from the environment and disk. A file that cannot be read yields
 * empty text, so it ends in "." like a file without the setting.
 */
#include "pictures_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host::window {
namespace {

constexpr std::string_view kKey = "XDG_PICTURES_DIR=";

// An empty variable counts as unset, so callers need only test for null.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<std::string> PicturesDirectoryIn(std::string_view userDirs, std::string_view home) {
  std::optional<std::string> found;
  while (!userDirs.empty()) {
    const size_t end = userDirs.find('\n');
    std::string_view line = userDirs.substr(0, end);
    // A last line without a newline must empty the rest here: npos + 1 wraps to 0 and would scan
    // the same text forever.
    userDirs = end == std::string_view::npos ? std::string_view() : userDirs.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    // The value is "$HOME/path" or "/absolute/path", in double quotes.
    if (line.size() < 2 || line.front() != '"' || line.find('"', 1) == std::string_view::npos) continue;
    std::string_view value = line.substr(1, line.find('"', 1) - 1);
    std::string path;
    // With home "/home/u", "$HOME/Pics" keeps its slash from position 5 and becomes
    // "/home/u/Pics".
    if (value.substr(0, 5) == "$HOME") {
      path = std::string(home) + std::string(value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      path = std::string(value);
    } else {
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::string homeTrimmed(home);
    while (homeTrimmed.size() > 1 && homeTrimmed.back() == '/') homeTrimmed.pop_back();
    // Both sides have lost their trailing slashes, so "$HOME/" also equals home, and such a line
    // clears a path found earlier.
    found = path == homeTrimmed ? std::nullopt : std::optional<std::string>(path);  // the last setting wins
  }
  return found;
}

std::string PicturesDirectory() {
  const char* home = Variable("HOME");
  const char* configHome = Variable("XDG_CONFIG_HOME");
  // Past this check home is non-null whenever configHome is null, which the path built next relies
  // on.
  if (home == nullptr && configHome == nullptr) return ".";
  const std::string file = (configHome != nullptr ? std::string(configHome) : std::string(home) + "/.config") +
                           "/user-dirs.dirs";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::optional<std::string> pictures = PicturesDirectoryIn(text.str(), home != nullptr ? home : "");
  std::error_code failure;
  // The error_code overload returns false on failure instead of throwing, which leads to ".".
  if (pictures && std::filesystem::is_directory(*pictures, failure)) return *pictures;
  return ".";
}

std::vector<std::string> PicturesDirectories() {
  std::vector<std::string> directories{PicturesDirectory()};
  const char* home = Variable("HOME");
  std::error_code failure;
  // A failed comparison also returns false, so home is then still added.
  if (directories[0] == "." && home != nullptr && !std::filesystem::equivalent(".", home, failure)) {
    directories.emplace_back(home);
  }
  return directories;
}

}  // namespace host::window
