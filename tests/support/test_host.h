// An in-process host for tests: a virtual clock, scripted keys, the program's
// standard output captured, and the program's end turned into an exception
// so a test gets control back after DosExit.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "host_port.h"
#include "machine.h"

namespace testing_host {

// Thrown by TestHost::Ending: the program ended with this status.
struct ProgramEnded {
  int status;
};

class TestHost : public platform::HostPort {
 public:
  double Now() const override { return now_; }
  void WaitUntil(double ms) override {
    if (ms > now_) now_ = ms;
  }
  // Gives the queued keys in order; ESC (character 1Bh, key code 00h) once
  // they have run out.
  platform::KeyPress WaitKey(platform::Machine& machine) override;
  void StandardOutput(std::string_view dosBytes) override { output_.append(dosBytes); }
  void Beep() override { ++beeps_; }
  void Ending(platform::Machine& machine, int status) override;

  void QueueKey(uint8_t character, uint8_t code) { keys_.push_back({character, code}); }
  int KeysWaitedFor() const { return keysWaitedFor_; }
  int Beeps() const { return beeps_; }
  // Everything the program wrote to standard output, as DOS bytes.
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }

 private:
  double now_ = 0;
  std::deque<platform::KeyPress> keys_;
  int keysWaitedFor_ = 0;
  int beeps_ = 0;
  std::string output_;
};

// A fresh machine on a fresh test host, installed as the current machine for
// the lifetime of the object.
class TestMachine {
 public:
  TestMachine();
  ~TestMachine();
  TestHost host;
  platform::Machine& machine() { return *machine_; }

 private:
  std::unique_ptr<platform::Machine> machine_;
  platform::Machine* previous_;
};

// Runs body; gives the exit status if it ended the program, or -1 when it
// returned normally.
template <class Body>
int StatusOf(Body&& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.status;
  }
  return -1;
}

}  // namespace testing_host
