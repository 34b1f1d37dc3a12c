// Where the window saves screen pictures: the user's XDG pictures directory
// (XDG_PICTURES_DIR of user-dirs.dirs) when it is set and exists, else the
// current directory, and the home directory where that takes none (a
// desktop may start the viewer in /).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::window {

// XDG_PICTURES_DIR from the text of a user-dirs.dirs file, with $HOME
// expanded; nothing when the file does not set it, or sets it to the home
// directory itself (which is how xdg-user-dirs says "none").
std::optional<std::string> PicturesDirectoryIn(std::string_view userDirs, std::string_view home);

// The directory to save into, from the environment: $XDG_CONFIG_HOME (or
// ~/.config)/user-dirs.dirs, then ".".
std::string PicturesDirectory();

// The directories to try in turn: PicturesDirectory(), then the home
// directory when that was the current directory.
std::vector<std::string> PicturesDirectories();

}  // namespace host::window
