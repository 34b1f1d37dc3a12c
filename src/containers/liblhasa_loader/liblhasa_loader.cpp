// liblhasa, loaded when an LZH member is first decoded instead of at every
// start, as libarchive is (see libarchive_loader): most runs of the viewer
// and of `mag` read no LZH archive, and linked directly the library cost
// each of them its share of the dynamic loader's time. The functions the
// LZH reader calls are defined here under liblhasa's own names and forward
// to the system's shared library, so the reader's code stays plain liblhasa
// and the library still gets Debian's updates. Without the library no
// decoder is found, and the reader names the member's method as one it
// cannot decode. A call the reader adds needs one line below.
#include <dlfcn.h>
#include <lha_decoder.h>

namespace {

void* Library() {
  static void* const handle = dlopen(ZEDEZO_LIBLHASA_SONAME, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class Function>
Function* Find(const char* name) {
  void* const handle = Library();
  return handle != nullptr ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

#define ZEDEZO_FORWARD(result, name, failure, parameters, arguments) \
  extern "C" result name parameters {                                 \
    static auto* const function = Find<result parameters>(#name);     \
    return function != nullptr ? function arguments : failure;        \
  }

ZEDEZO_FORWARD(LHADecoderType*, lha_decoder_for_name, nullptr, (char* name), (name))
ZEDEZO_FORWARD(LHADecoder*, lha_decoder_new, nullptr,
               (LHADecoderType * type, LHADecoderCallback callback, void* callbackData, size_t streamLength),
               (type, callback, callbackData, streamLength))
ZEDEZO_FORWARD(size_t, lha_decoder_read, 0, (LHADecoder * decoder, uint8_t* buffer, size_t size),
               (decoder, buffer, size))
ZEDEZO_FORWARD(uint16_t, lha_decoder_get_crc, 0, (LHADecoder * decoder), (decoder))

// Freeing is the one call with no result: a decoder exists only when the
// library was loaded.
extern "C" void lha_decoder_free(LHADecoder* decoder) {
  static auto* const function = Find<void(LHADecoder*)>("lha_decoder_free");
  if (function != nullptr) function(decoder);
}
