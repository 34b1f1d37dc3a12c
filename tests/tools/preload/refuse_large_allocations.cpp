// Preloaded into a program under test, makes memory run out where a test
// wants it: every malloc of at least REFUSE_ALLOCATIONS_FROM bytes fails,
// as on a machine without that much memory, so the program's handling of a
// failed allocation runs without exhausting the machine.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" void* __libc_malloc(size_t size);

namespace {

size_t RefusedFrom() {
  static const size_t limit = [] {
    const char* text = std::getenv("REFUSE_ALLOCATIONS_FROM");
    return text ? static_cast<size_t>(std::strtoull(text, nullptr, 10)) : SIZE_MAX;
  }();
  return limit;
}

}  // namespace

extern "C" void* malloc(size_t size) {
  if (size >= RefusedFrom()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
