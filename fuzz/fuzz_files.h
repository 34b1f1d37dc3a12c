// Files for the fuzz targets: each input is written into a private working
// directory, made once for the process, for the DOS layer or the tool to
// open. The targets run the program on the tests' in-process host
// (tests/support/test_host.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

const std::string& WorkDirectory();
// The DOS path of a file in the working directory (C: is the host root).
std::string DosPathOf(const std::string& name);
void WriteFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzzing
