// DOS paths taken apart into drive, directory, base name and extension, and
// put back together, by the DOS rules and with Shift-JIS names in mind.
#pragma once

#include <cstddef>

// The widths of the parts of a DOS path, terminating NUL included: "A:", a
// directory of up to 65 characters, an 8-character base name, a dot and a
// 3-character extension.
inline constexpr size_t kDriveBytes = 3;
inline constexpr size_t kDirectoryBytes = 66;
inline constexpr size_t kBaseNameBytes = 9;
inline constexpr size_t kExtensionBytes = 5;
// A whole path: 79 characters and a NUL.
inline constexpr size_t kPathBytes = 80;

struct PathParts {
  char drive[kDriveBytes] = {};
  char directory[kDirectoryBytes] = {};
  char baseName[kBaseNameBytes] = {};
  char extension[kExtensionBytes] = {};
};

// Leading blanks are skipped; the drive is a letter and a colon at the start;
// the directory runs to the last backslash or slash that is not the second
// byte of a Shift-JIS character; the extension is the last dot of the rest and
// what follows it; the base name is what is left. Each part is cut to its
// width, never inside a double-byte character.
PathParts SplitPath(const char* path);

// The drive letter and a colon when there is a drive, the directory with a
// backslash added when it does not end in a separator, the base name, and the
// extension with a dot added when it lacks one. Writes at most size - 1
// characters and a NUL; gives the length of the whole merged path, so a
// result of size or more means it did not fit.
size_t MergePath(char* out, size_t size, const char* drive, const char* directory, const char* baseName,
                 const char* extension);
