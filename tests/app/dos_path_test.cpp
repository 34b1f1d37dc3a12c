// Taking DOS paths apart and putting them together, with Shift-JIS names.
#include "dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SplitPathTest, PartsOfPaths) {
  struct Case {
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
  };
  const Case cases[] = {
      {"*.MAG", "", "", "*", ".MAG"},
      {"PICS\\", "", "PICS\\", "", ""},
      {"PICS", "", "", "PICS", ""},
      {"A:", "A:", "", "", ""},
      {"b:X.PIC", "b:", "", "X", ".PIC"},
      {"/", "", "/", "", ""},
      {"C:\\DIR/SUB\\NAME.EXT", "C:", "\\DIR/SUB\\", "NAME", ".EXT"},
      {"   A:\\X.MAG", "A:", "\\", "X", ".MAG"},
      {"DIR.D\\FILE", "", "DIR.D\\", "FILE", ""},
      {"A.B.C", "", "", "A.B", ".C"},
      {".MAG", "", "", "", ".MAG"},
      {"1:X", "", "", "1:X", ""},
      // Cut to the widths of the fields.
      {"LONGBASENAME.LONGEXT", "", "", "LONGBASE", ".LON"},
      // 5Ch as the second byte of a double-byte character (表 = 95h 5Ch,
      // ソ = 83h 5Ch) is no separator.
      {"\x95\x5C.MAG", "", "", "\x95\x5C", ".MAG"},
      {"\x83\x5C\\\x95\x5C\\\x83\x5C", "", "\x83\x5C\\\x95\x5C\\", "\x83\x5C", ""},
      {"D\\\x95\x5C", "", "D\\", "\x95\x5C", ""},
      // A cut never leaves half a double-byte character: seven bytes of
      // name, then a character that would need bytes 8 and 9.
      {"ABCDEFG\x95\x5C.MAG", "", "", "ABCDEFG", ".MAG"},
      // A lone lead byte at the end is a byte of its own.
      {"X\\\x95", "", "X\\", "\x95", ""},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_STREQ(parts.drive, c.drive) << "path " << c.path;
    EXPECT_STREQ(parts.directory, c.directory) << "path " << c.path;
    EXPECT_STREQ(parts.baseName, c.baseName) << "path " << c.path;
    EXPECT_STREQ(parts.extension, c.extension) << "path " << c.path;
  }
}

TEST(SplitPathTest, DirectoryIsCutToSixtyFiveCharacters) {
  const std::string directory = std::string(70, 'D') + "\\";
  const PathParts parts = SplitPath((directory + "X.MAG").c_str());
  EXPECT_EQ(std::string(parts.directory), std::string(65, 'D'));
  EXPECT_STREQ(parts.baseName, "X");
}

TEST(MergePathTest, PartsIntoPaths) {
  struct Case {
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
    const char* want;
  };
  const Case cases[] = {
      {"", "", "*", ".MAG", "*.MAG"},
      {"A:", "", "*", ".MAG", "A:*.MAG"},
      {"", "PICS\\", "*", ".MAG", "PICS\\*.MAG"},
      {"", "PICS/", "*", ".MAG", "PICS/*.MAG"},
      {"", "PICS", "X", "MAG", "PICS\\X.MAG"},
      {"C:", "\\", "X", ".DOC", "C:\\X.DOC"},
      {"", "", "README", "", "README"},
      // A directory ending in 表 (95h 5Ch) does not end in a backslash.
      {"", "\x95\x5C", "X", ".MAG", "\x95\x5C\\X.MAG"},
      {"", "D\\\x95\x5C\\", "X", ".MAG", "D\\\x95\x5C\\X.MAG"},
  };
  for (const Case& c : cases) {
    char out[kPathBytes];
    const size_t length = MergePath(out, sizeof out, c.drive, c.directory, c.baseName, c.extension);
    EXPECT_STREQ(out, c.want) << "have " << out << ", want " << c.want;
    EXPECT_EQ(length, std::string(c.want).size()) << c.want;
  }
}

TEST(MergePathTest, NeverWritesPastTheBuffer) {
  const std::string directory(65, 'D');
  char out[kPathBytes + 4];
  std::fill(std::begin(out), std::end(out), '#');
  const size_t length = MergePath(out, kPathBytes, "A:", directory.c_str(), "BASENAME", ".EXT");
  // 2 + 65 + the added backslash + 8 + 4: one more than a DOS path holds.
  EXPECT_EQ(length, 80u);
  EXPECT_EQ(std::string(out).size(), kPathBytes - 1);
  EXPECT_EQ(out[kPathBytes], '#');
}

}  // namespace
