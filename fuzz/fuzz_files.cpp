#include "fuzz_files.h"

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

namespace fuzzing {

namespace {

constexpr char kWorkDrive = 'F';

// The working directory, removed with everything in it when the process
// ends normally; scripts/fuzz points TMPDIR at a directory it removes itself
// for the runs that end on a crash.
struct OwnedDirectory {
  std::string path;
  OwnedDirectory() : path(MakeDirectory()) {}
  ~OwnedDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  static std::string MakeDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zedezo-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("zedezo fuzz work directory");
      std::abort();
    }
    return pattern;
  }
};

// Every machine is built in the same memory. The sanitizers' allocator maps
// each block as large as a machine afresh and unmaps it when it is freed, so
// a machine allocated for every input cost more in page faults than most
// inputs take to run.
alignas(platform::Machine) std::byte gMachineStorage[sizeof(platform::Machine)];
bool gMachineBuilt = false;

}  // namespace

const std::string& WorkDirectory() {
  static const OwnedDirectory directory;
  return directory.path;
}

WorkFile::WorkFile(const std::string& name)
    : hostPath_(WorkDirectory() + "/" + name), dosPath_(std::string{kWorkDrive, ':', '\\'} + name) {}

WorkFile::WorkFile(const std::string& name, const uint8_t* data, size_t size) : WorkFile(name) {
  std::ofstream out(hostPath_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

WorkFile::~WorkFile() { unlink(hostPath_.c_str()); }

FuzzMachine::FuzzMachine() : previous_(platform::gMachine) {
  if (gMachineBuilt) std::abort();  // one at a time: they share the memory
  machine_ = new (gMachineStorage) platform::Machine(host);
  gMachineBuilt = true;
  machine_->dos.MapDrive(kWorkDrive, WorkDirectory());
  platform::InstallMachine(machine_);
}

FuzzMachine::~FuzzMachine() {
  platform::InstallMachine(previous_);
  machine_->~Machine();
  gMachineBuilt = false;
}

}  // namespace fuzzing
