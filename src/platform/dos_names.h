// How host file names appear to DOS: the 8.3 name a host name shows as, the
// short alias of one that has none, DOS upper-casing, the wildcard rules of
// find-first, the splitting of DOS paths and the order of a directory.
// Everything here works on Shift-JIS bytes except where it says UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::dosnames {

// a-z to A-Z; the second byte of a double-byte character is left alone.
std::string UpperCase(std::string_view sjisText);

// The Shift-JIS form of a host (UTF-8) name; false when some character has none.
bool HostNameToSjis(std::string_view utf8, std::string* sjisOut);

// The 8.3 name the host name is, upper-case; false when it is no valid 8.3
// name (too long, several dots, a forbidden character, no Shift-JIS form).
bool ShortNameOf(std::string_view hostUtf8, std::string* dosName);

// What every short alias of a host name is made of: the base (dots left
// out, forbidden characters and those without a Shift-JIS form as "_") cut
// to fit "~1", and up to three bytes of the last extension.
struct AliasParts {
  std::string base;
  std::string extension;
};
AliasParts AliasPartsOf(std::string_view hostUtf8);
// The n-th alias, e.g. "LONGNA~1.MAG": the base cut further to fit "~n",
// never inside a double-byte character; false when "~n" leaves no room for
// the base's first character.
bool AliasOf(const AliasParts& parts, int n, std::string* dosName);

// A find-first file name pattern in the 11-byte form DOS compares it in:
// 8 bytes of name and 3 of extension, blank-padded, "*" spread to "?".
struct FcbName {
  char bytes[11];
};
FcbName ToFcbName(std::string_view sjisName);
// True when the DOS name (no directory) matches the pattern; case-insensitive.
bool Matches(const FcbName& pattern, std::string_view dosName);

// The position of the last "\" or "/" in a DOS path, never the second byte
// of a double-byte character; npos when there is none.
size_t LastSeparator(std::string_view dosPath);
// The components between separators; empty ones are left out.
std::vector<std::string> SplitComponents(std::string_view dosPath);

// A directory entry with the time that orders it: birth time where the file
// system keeps one, else modification time.
struct HostEntry {
  std::string name;  // host bytes (UTF-8)
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};
// Creation order, ties by name: the order in which the search delivers.
bool CreatedBefore(const HostEntry& a, const HostEntry& b);

// The DOS names of one host directory's entries, given once and kept for the
// run, so an alias stays the same however the directory changes.
class DirectoryNames {
 public:
  // Names the host names not named yet, in the order given (creation order).
  // Valid 8.3 names keep their own name unless another entry has it already
  // (names differing only in case); the rest get the first free alias.
  void Name(const std::vector<std::string_view>& hostNames);
  bool Knows(std::string_view hostName) const { return dosOfHost_.find(hostName) != dosOfHost_.end(); }
  // nullptr when the entry has no DOS name.
  const std::string* DosNameOf(std::string_view hostName) const;
  // dosName upper-case; nullptr when no entry has it.
  const std::string* HostNameOf(std::string_view dosName) const;

 private:
  // Looked up by string_view, so a search's names are not copied to ask.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  using Table = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

  void GiveAlias(std::string_view hostName);
  void Give(std::string_view hostName, const std::string& dosName);

  Table dosOfHost_;
  Table hostOfDos_;
  // The last alias number tried for each alias stem (base and extension),
  // so many long names with one stem are named in linear time.
  std::unordered_map<std::string, int> lastAliasNumber_;
};

}  // namespace platform::dosnames
