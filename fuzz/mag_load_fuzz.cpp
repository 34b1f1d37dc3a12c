// The MAG loading path as the viewer runs it: the input is a file that
// ShowMagFile opens through the DOS layer, shown twice in a row so that the
// second load starts on the header, palette and line ring the first left.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "test_host.h"
#include "show_mag_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::WorkFile file("FUZZ.MAG", data, size);
  fuzzing::FuzzMachine run;
  for (int pass = 0; pass < 2; ++pass) {
    if (testing_host::StatusOf([&file] { ShowMagFile(file.DosPath().c_str()); }) != -1) break;
  }
  return 0;
}
