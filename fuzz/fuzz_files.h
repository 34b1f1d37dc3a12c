// Files for the fuzz targets: each input is written into a private working
// directory, made once for the process (under TMPDIR when it is set) and
// removed when the process ends, for the DOS layer or the tool to open.
// The viewer reaches it as a drive of its own, so resolving a path lists
// nothing but that directory. The targets run the program on the tests'
// in-process host (tests/support/test_host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "machine.h"
#include "test_host.h"

namespace fuzzing {

const std::string& WorkDirectory();

// A file in the working directory, removed when the object goes, so that
// the next input's file is made afresh rather than truncated (which costs
// a flush to disk on some file systems).
class WorkFile {
 public:
  // A name the code under test may write to.
  explicit WorkFile(const std::string& name);
  // A file holding these bytes.
  WorkFile(const std::string& name, const uint8_t* data, size_t size);
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  const std::string& HostPath() const { return hostPath_; }
  // The DOS path, on the drive that FuzzMachine maps to the directory.
  const std::string& DosPath() const { return dosPath_; }

 private:
  std::string hostPath_;
  std::string dosPath_;
};

// A fresh machine on a fresh test host with the working directory mapped
// as its drive, installed as the current machine for the lifetime of the
// object. One exists at a time.
class FuzzMachine {
 public:
  FuzzMachine();
  ~FuzzMachine();
  FuzzMachine(const FuzzMachine&) = delete;
  FuzzMachine& operator=(const FuzzMachine&) = delete;

  testing_host::TestHost host;
  platform::Machine& machine() { return *machine_; }

 private:
  platform::Machine* machine_;
  platform::Machine* previous_;
};

}  // namespace fuzzing
