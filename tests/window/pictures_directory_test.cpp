/*
 * Passes the text of a user-dirs file to PicturesDirectoryIn as a string with /home/u as the home
 * directory, so no wanted path depends on the account running the test.
 */
#include "pictures_directory.h"

#include <gtest/gtest.h>

namespace host::window {
namespace {

TEST(PicturesDirectory, ReadsXdgPicturesDirFromUserDirs) {
  struct Row {
    const char* file;
    std::optional<std::string> want;
  };
  // Wanted paths carry no trailing slash, and nullopt stands alike for a missing, commented-out,
  // relative or unterminated value.
  const Row rows[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
      {"# comment\n  XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},  // the home directory: none set
      {"XDG_PICTURES_DIR=\"$HOME\"", std::nullopt},
      {"XDG_PICTURES_DIR=relative\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"unterminated\n", std::nullopt},
      {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/u/B"},  // the last wins
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(PicturesDirectoryIn(row.file, "/home/u"), row.want) << row.file;
}

}  // namespace
}  // namespace host::window
