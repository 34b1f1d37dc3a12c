/*
 * Input bytes become files in one directory per process, opened through a C: path, while the
 * program runs on queued keys until Ending unwinds it with an exception.
 */
#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fuzzing {

platform::KeyPress FuzzHost::WaitKey(platform::Machine&) {
  if (nextKey_ < keys_.size()) return keys_[nextKey_++];
  return {0x1B, 0x00};
}

void FuzzHost::Ending(platform::Machine&, int status) { throw ProgramEnded{status}; }

// The host is declared before machine_, so it is built first and outlives the machine using it.
FuzzMachine::FuzzMachine() : machine_(std::make_unique<platform::Machine>(host)) {
  platform::InstallMachine(machine_.get());
}

// Uninstalled before machine_ is freed, so no dangling pointer stays installed.
FuzzMachine::~FuzzMachine() { platform::InstallMachine(nullptr); }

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
  // With directory /tmp/zfAb12Cd, FUZZ.DOC becomes C:\tmp\zfAb12Cd\FUZZ.DOC.
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  // Truncation keeps a longer earlier input's tail out of this one.
  std::ofstream out(WorkDirectory() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzing
