#include "fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzzing {

const std::string& WorkDirectory() {
  static const std::string directory = [] {
    // An 8.3 name, so the DOS path reaches it without an alias.
    char pattern[] = "/tmp/zfXXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::perror("zedezo fuzz work directory");
      std::abort();
    }
    return std::string(made);
  }();
  return directory;
}

std::string DosPathOf(const std::string& name) {
  std::string path = "C:" + WorkDirectory() + "/" + name;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(WorkDirectory() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzing
