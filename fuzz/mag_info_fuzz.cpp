// `mag info` (plain and --json) and `mag check` on any file: each must
// describe it or name its fault, and never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "check.h"
#include "fuzz_files.h"
#include "info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::WorkFile file("INFO.MAG", data, size);
  const std::string& path = file.HostPath();
  std::ostringstream out, err;
  magtool::RunInfo({path}, out, err);
  magtool::RunInfo({"--json", path}, out, err);
  magtool::RunCheck({path}, out, err);
  return 0;
}
