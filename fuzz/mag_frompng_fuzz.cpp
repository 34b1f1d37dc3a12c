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
  const fuzzing::WorkFile input("IN.PNG", data, size);
  std::ostringstream out, err;
  // Each run writes a name of its own, as the tool keeps an output that is
  // already there.
  {
    const fuzzing::WorkFile output("OUT.MAG");
    magtool::RunFrompng({"-o", output.HostPath(), input.HostPath()}, out, err);
  }
  const fuzzing::WorkFile output("QUANT.MAG");
  magtool::RunFrompng({"--quantize", "-o", output.HostPath(), input.HostPath()}, out, err);
  return 0;
}
