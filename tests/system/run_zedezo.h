// Runs build/zedezo as a process, headless, in a directory of the test's
// choosing, and gives back its exit status, standard output and standard
// error.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace system_run {

struct Result {
  int status = -1;     // exit status, or -1 when it did not exit normally
  std::string output;  // standard output as the host received it
  std::string errors;  // standard error
};

// Runs the program with the arguments after its name, in directory, with
// ZEDEZO_DISPLAY=none, ZEDEZO_STDOUT=sjis and the given further variables;
// of the test's environment only the sanitizer options reach it.
Result RunZedezo(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});

// The bytes the program prints for a text: Shift-JIS, LF as CR LF.
std::string DosText(const std::string& utf8);

std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBinary(const std::string& path);

}  // namespace system_run
