// `mag frompng` on any PNG bytes: a picture it can take becomes a MAG file,
// anything else a clear error; with --quantize every readable picture
// encodes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frompng.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteFile("IN.PNG", data, size);
  static const std::string input = fuzzing::WorkDirectory() + "/IN.PNG";
  static const std::string output = fuzzing::WorkDirectory() + "/OUT.MAG";
  std::ostringstream out, err;
  magtool::RunFrompng({"-f", "-o", output, input}, out, err);
  magtool::RunFrompng({"-f", "--quantize", "-o", output, input}, out, err);
  return 0;
}
