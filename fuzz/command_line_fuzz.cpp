// The command line as the viewer takes it apart: the input is up to six
// arguments separated by NUL bytes; they go through the switch and name
// split, the switch letter and the pattern split and merge.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dos_path.h"
#include "viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts{"ZEDEZO"};
  std::string current;
  for (size_t i = 0; i < size && texts.size() < 6; ++i) {
    if (data[i] == 0) {
      texts.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (texts.size() < 6) texts.push_back(current);

  std::vector<char*> arguments;
  for (std::string& text : texts) arguments.push_back(text.data());
  arguments.push_back(nullptr);
  const int count = static_cast<int>(texts.size());

  std::vector<char*> switches(count), names(count);
  const int switchCount = Viewer::SplitArguments(count, arguments.data(), switches.data(), names.data());
  for (int i = 0; i < switchCount; ++i) Viewer::SwitchLetter(switches[i]);

  for (int i = 1; i < count; ++i) {
    const PathParts parts = SplitPath(arguments[i]);
    char merged[kPathBytes];
    MergePath(merged, sizeof merged, parts.drive, parts.directory, parts.baseName, parts.extension);
  }
  return 0;
}
