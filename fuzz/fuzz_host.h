// The host the fuzz targets run the program on: a virtual clock, keys taken
// from the input, standard output kept only as a count, and the program's end
// turned into an exception so the next input can run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host_port.h"
#include "machine.h"

namespace fuzzing {

struct ProgramEnded {
  int status;
};

class FuzzHost : public platform::HostPort {
 public:
  double Now() const override { return now_; }
  void WaitUntil(double ms) override {
    if (ms > now_) now_ = ms;
  }
  // The queued keys, then ESC for ever, so every key loop ends.
  platform::KeyPress WaitKey(platform::Machine& machine) override;
  void StandardOutput(std::string_view dosBytes) override { outputBytes_ += dosBytes.size(); }
  void Ending(platform::Machine& machine, int status) override;

  void QueueKey(uint8_t character, uint8_t code) { keys_.push_back({character, code}); }
  size_t OutputBytes() const { return outputBytes_; }

 private:
  double now_ = 0;
  std::vector<platform::KeyPress> keys_;
  size_t nextKey_ = 0;
  size_t outputBytes_ = 0;
};

// A fresh machine on a fresh host for one input, installed while it lives.
class FuzzMachine {
 public:
  FuzzMachine();
  ~FuzzMachine();
  FuzzHost host;
  platform::Machine& machine() { return *machine_; }

 private:
  std::unique_ptr<platform::Machine> machine_;
};

// A private working directory for the process, made once; the targets write
// their inputs there as files for the DOS layer to open by DosPathOf(name).
const std::string& WorkDirectory();
std::string DosPathOf(const std::string& name);
void WriteFile(const std::string& name, const uint8_t* data, size_t size);

// Runs body and swallows the program's end; gives the status or -1.
template <class Body>
int StatusOf(Body&& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
  return -1;
}

}  // namespace fuzzing
