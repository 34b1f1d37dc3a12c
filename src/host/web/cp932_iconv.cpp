// iconv for the web build: the two conversions the platform asks for (UTF-8
// to CP932 and back), from tables made at build time out of the build
// machine's glibc, so the page converts exactly as the native viewer. The
// browser's C library has Shift-JIS only without the CP932 extensions (NEC
// row 13 and the IBM rows), and maps 815Fh to the ASCII backslash.
//
// The functions keep iconv's contract as the platform's converter relies on
// it: a reset call with no input, EILSEQ at the first byte of a sequence
// that has no form on the other side, EINVAL for a sequence cut off at the
// end, E2BIG when the output is full.
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

struct Cp932Pair {
  uint32_t from;
  uint32_t to;
};

#include "cp932_tables.inc"

enum class Direction { kToUtf8 = 1, kToCp932 = 2 };

// Bytes of a converted character, at most 4.
struct Encoded {
  uint8_t bytes[4];
  size_t length = 0;
};

const Cp932Pair* Find(const Cp932Pair* begin, const Cp932Pair* end, uint32_t from) {
  const Cp932Pair* found =
      std::lower_bound(begin, end, from, [](const Cp932Pair& pair, uint32_t value) { return pair.from < value; });
  return found != end && found->from == from ? found : nullptr;
}

Encoded Utf8Of(uint32_t code) {
  Encoded out;
  if (code < 0x80) {
    out.bytes[out.length++] = static_cast<uint8_t>(code);
  } else if (code < 0x800) {
    out.bytes[out.length++] = static_cast<uint8_t>(0xC0 | code >> 6);
    out.bytes[out.length++] = static_cast<uint8_t>(0x80 | (code & 0x3F));
  } else {
    out.bytes[out.length++] = static_cast<uint8_t>(0xE0 | code >> 12);
    out.bytes[out.length++] = static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F));
    out.bytes[out.length++] = static_cast<uint8_t>(0x80 | (code & 0x3F));
  }
  return out;
}

// One CP932 character at in: its UTF-8 bytes and the input it takes; 0 taken
// with errno set when there is none.
size_t DecodeCp932(const uint8_t* in, size_t left, Encoded* out) {
  uint32_t key = in[0];
  size_t taken = 1;
  if (kCp932Lead[in[0]]) {
    if (left < 2) {
      errno = EINVAL;
      return 0;
    }
    key = static_cast<uint32_t>(in[0] << 8 | in[1]);
    taken = 2;
  }
  const Cp932Pair* found = Find(std::begin(kCp932ToUnicode), std::end(kCp932ToUnicode), key);
  if (found == nullptr) {
    errno = EILSEQ;
    return 0;
  }
  *out = Utf8Of(found->to);
  return taken;
}

// One UTF-8 character at in: its CP932 bytes and the input it takes.
size_t EncodeUtf8(const uint8_t* in, size_t left, Encoded* out) {
  const uint8_t lead = in[0];
  size_t length = 0;
  uint32_t code = 0;
  if (lead < 0x80) {
    length = 1, code = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    errno = EILSEQ;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= left) {
      errno = EINVAL;
      return 0;
    }
    if ((in[i] & 0xC0) != 0x80) {
      errno = EILSEQ;
      return 0;
    }
    code = code << 6 | (in[i] & 0x3F);
  }
  const Cp932Pair* found = Find(std::begin(kUnicodeToCp932), std::end(kUnicodeToCp932), code);
  if (found == nullptr) {
    errno = EILSEQ;
    return 0;
  }
  out->length = 0;
  if (found->to > 0xFF) out->bytes[out->length++] = static_cast<uint8_t>(found->to >> 8);
  out->bytes[out->length++] = static_cast<uint8_t>(found->to);
  return length;
}

bool Names(const char* name, const char* a, const char* b) { return strcasecmp(name, a) == 0 || strcasecmp(name, b) == 0; }

}  // namespace

extern "C" {

iconv_t iconv_open(const char* to, const char* from) {
  if (Names(to, "UTF-8", "UTF8") && Names(from, "CP932", "WINDOWS-31J")) {
    return reinterpret_cast<iconv_t>(static_cast<uintptr_t>(Direction::kToUtf8));
  }
  if (Names(to, "CP932", "WINDOWS-31J") && Names(from, "UTF-8", "UTF8")) {
    return reinterpret_cast<iconv_t>(static_cast<uintptr_t>(Direction::kToCp932));
  }
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

size_t iconv(iconv_t descriptor, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  if (in == nullptr || *in == nullptr) return 0;  // a reset: these conversions keep no state
  const bool toUtf8 = reinterpret_cast<uintptr_t>(descriptor) == static_cast<uintptr_t>(Direction::kToUtf8);
  while (*inLeft > 0) {
    Encoded encoded;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*in);
    const size_t taken = toUtf8 ? DecodeCp932(bytes, *inLeft, &encoded) : EncodeUtf8(bytes, *inLeft, &encoded);
    if (taken == 0) return static_cast<size_t>(-1);
    if (encoded.length > *outLeft) {
      errno = E2BIG;
      return static_cast<size_t>(-1);
    }
    std::memcpy(*out, encoded.bytes, encoded.length);
    *out += encoded.length, *outLeft -= encoded.length;
    *in += taken, *inLeft -= taken;
  }
  return 0;
}

int iconv_close(iconv_t) { return 0; }

}  // extern "C"
