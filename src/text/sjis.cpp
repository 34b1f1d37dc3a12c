#include "sjis.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

namespace sjis {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One conversion descriptor each way for each thread: iconv_open is far
// dearer than a conversion, and the host converts text on every frame, but
// a descriptor keeps the state of its conversion, so threads (the tool's
// workers naming the members they read) cannot share one.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    if (Usable()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // Converts input, appending to out; at each sequence that has no form on
  // the other side (or is cut off at the end) lets substitute(bytes, bytes
  // left, out) append what stands for it and give how many bytes it takes.
  // Gives false when anything was substituted.
  template <class Substitute>
  bool Convert(std::string_view input, std::string* out, Substitute substitute) {
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    bool clean = true;
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* to = buffer;
      size_t toLeft = sizeof buffer;
      const size_t result = iconv(descriptor_, &in, &inLeft, &to, &toLeft);
      out->append(buffer, static_cast<size_t>(to - buffer));
      if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL: the bytes at in form no convertible character.
      clean = false;
      const size_t skipped = std::min(inLeft, substitute(reinterpret_cast<const uint8_t*>(in), inLeft, out));
      in += skipped;
      inLeft -= skipped;
    }
    return clean;
  }

 private:
  iconv_t descriptor_;
};

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t Utf8SequenceLength(const uint8_t* bytes, size_t left) {
  const uint8_t lead = bytes[0];
  size_t length = 1;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC2) {
    length = 2;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= left || (bytes[i] & 0xC0) != 0x80) return i;
  }
  return length;
}

Converter& ToShiftJis() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

Converter& FromShiftJis() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}

}  // namespace

bool FromUtf8(std::string_view utf8, std::string* sjisOut) {
  sjisOut->clear();
  Converter& converter = ToShiftJis();
  if (!converter.Usable()) return false;
  return converter.Convert(utf8, sjisOut, [](const uint8_t* bytes, size_t left, std::string* out) {
    *out += '?';
    return Utf8SequenceLength(bytes, left);
  });
}

std::string ToUtf8(std::string_view sjisBytes) {
  std::string utf8;
  Converter& converter = FromShiftJis();
  if (!converter.Usable()) {
    utf8.assign(sjisBytes);
    return utf8;
  }
  // A bad pair costs only its first byte, so a lead byte before an ASCII
  // byte leaves the ASCII byte readable.
  converter.Convert(sjisBytes, &utf8, [](const uint8_t*, size_t, std::string* out) {
    out->append(kReplacement);
    return size_t{1};
  });
  return utf8;
}

void AppendUtf8OfPairs(std::string_view sjisBytes, std::string* utf8Out) {
  Converter& converter = FromShiftJis();
  if (!converter.Usable()) {
    utf8Out->append(sjisBytes);
    return;
  }
  converter.Convert(sjisBytes, utf8Out, [](const uint8_t* bytes, size_t left, std::string* out) {
    out->append(kReplacement);
    // A lead byte keeps the byte after it even when the two form nothing:
    // when that byte is a lead byte too it is spent with it.
    if (left >= 2 && IsLeadByte(bytes[0]) && IsLeadByte(bytes[1])) {
      out->append(kReplacement);
      return size_t{2};
    }
    return size_t{1};
  });
}

uint16_t ToJis(uint8_t lead, uint8_t trail) {
  // Shift-JIS packs two JIS rows into one lead byte: the trail byte's range
  // (40h-9Eh or 9Fh-FCh) tells the odd row from the even one.
  const int rowPair = lead <= 0x9F ? lead - 0x70 : lead - 0xB0;
  const bool evenRow = trail >= 0x9F;
  const int row = rowPair * 2 - (evenRow ? 0 : 1);
  int cell;
  if (evenRow) {
    cell = trail - 0x7E;
  } else {
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<uint16_t>(((row & 0xFF) << 8) | (cell & 0xFF));
}

}  // namespace sjis

const char* Sjis(const char* utf8) {
  // Keyed by content, not by address: the same text may sit at several
  // addresses, and a buffer may be reused for another text.
  static std::unordered_map<std::string, std::string> converted;
  auto found = converted.find(utf8);
  if (found == converted.end()) {
    std::string bytes;
    sjis::FromUtf8(utf8, &bytes);
    found = converted.emplace(utf8, std::move(bytes)).first;
  }
  return found->second.c_str();
}
