// DOS names: the input's first line is a find-first pattern, the rest are
// host names. Each host name goes through the 8.3 check and the alias
// generator, and its DOS name through the wildcard matcher; the whole list
// through a directory's naming, which must give every name a distinct alias.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dos_names.h"

namespace names = platform::dosnames;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= input.size() && lines.size() < 64) {
    const size_t end = input.find('\n', start);
    lines.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  const names::FcbName pattern = names::ToFcbName(lines[0]);
  names::LastSeparator(lines[0]);
  names::SplitComponents(lines[0]);
  names::UpperCase(lines[0]);

  std::vector<std::string> hostNames;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::string dosName;
    if (names::ShortNameOf(lines[i], &dosName)) names::Matches(pattern, dosName);
    if (names::AliasOf(names::AliasPartsOf(lines[i]), 1, &dosName)) names::Matches(pattern, dosName);
    hostNames.push_back(lines[i]);
  }

  names::DirectoryNames directory;
  directory.Name(std::vector<std::string_view>(hostNames.begin(), hostNames.end()));
  std::unordered_set<std::string> given;
  for (const std::string& hostName : hostNames) {
    const std::string* dosName = directory.DosNameOf(hostName);
    if (dosName == nullptr) continue;
    // Two host entries may never share a DOS name, or opening one would open
    // the other.
    const std::string* back = directory.HostNameOf(*dosName);
    if (back == nullptr || *back != hostName) std::abort();
    if (dosName->size() > 12) std::abort();
    given.insert(*dosName);
  }
  return 0;
}
