/*
 * Hands out scripted keys, turns the program's end into an exception, and swaps the current
 * machine in and out.
 */
#include "test_host.h"

namespace testing_host {

platform::KeyPress TestHost::WaitKey(platform::Machine&) {
  ++keysWaitedFor_;
  if (keys_.empty()) return {0x1B, 0x00};
  const platform::KeyPress key = keys_.front();
  keys_.pop_front();
  return key;
}

void TestHost::Ending(platform::Machine&, int status) { throw ProgramEnded{status}; }

TestMachine::TestMachine()
    : machine_(std::make_unique<platform::Machine>(host)), previous_(platform::gMachine) {
  platform::InstallMachine(machine_.get());
}

// Nested objects must go in reverse order of creation, or a destroyed machine is reinstalled.
TestMachine::~TestMachine() { platform::InstallMachine(previous_); }

}  // namespace testing_host
