// The ZEDEZO_KEYS parser on any text: it must either give keys or name the
// word it did not understand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const host::KeyScript script = host::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!script.Ok() && !script.keys.empty() && script.error.empty()) std::abort();
  return 0;
}
