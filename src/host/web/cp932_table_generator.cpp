// Writes the CP932 conversion tables of the host's glibc as a C++ include,
// for the web build: the browser's C library has no CP932 converter, and the
// page must convert exactly as the native viewer does. Built and run on the
// build machine by scripts/build-web. With --code-points it writes instead
// the Unicode code points CP932 decodes to, one a line in the form of
// Unifont's .hex files, to pick the glyphs the viewer can ask Unifont for.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// Converts bytes with descriptor; gives the number of bytes of input taken
// (0 when the conversion failed) and the output in out.
size_t Convert(iconv_t descriptor, const char* input, size_t length, char* out, size_t* outLength) {
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(input);
  size_t inLeft = length;
  char* to = out;
  size_t toLeft = *outLength;
  if (iconv(descriptor, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1)) return 0;
  *outLength -= toLeft;
  return length - inLeft;
}

uint32_t Utf32(const char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, 4);
  return value;
}

void PrintTable(const char* name, const std::map<uint32_t, uint32_t>& table) {
  std::printf("inline constexpr Cp932Pair %s[] = {\n", name);
  int column = 0;
  for (const auto& [from, to] : table) {
    std::printf("{0x%X,0x%X},%s", from, to, ++column % 8 == 0 ? "\n" : "");
  }
  std::printf("};\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool codePoints = argc == 2 && std::strcmp(argv[1], "--code-points") == 0;
  iconv_t decode = iconv_open("UTF-32LE", "CP932");
  iconv_t encode = iconv_open("CP932", "UTF-32LE");
  if (decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1)) {
    std::fputs("cp932-table: this C library has no CP932 converter\n", stderr);
    return 1;
  }
  // Single bytes: a character, a lead byte (the conversion wants more), or
  // nothing at all.
  std::map<uint32_t, uint32_t> decodeTable;
  bool lead[256] = {};
  for (int byte = 0; byte < 256; ++byte) {
    const char in[1] = {static_cast<char>(byte)};
    char out[16];
    size_t outLength = sizeof out;
    if (Convert(decode, in, 1, out, &outLength) == 1 && outLength == 4) {
      decodeTable[static_cast<uint32_t>(byte)] = Utf32(out);
    } else if (errno == EINVAL) {
      lead[byte] = true;
    }
  }
  for (int first = 0; first < 256; ++first) {
    if (!lead[first]) continue;
    for (int second = 0; second < 256; ++second) {
      const char in[2] = {static_cast<char>(first), static_cast<char>(second)};
      char out[16];
      size_t outLength = sizeof out;
      if (Convert(decode, in, 2, out, &outLength) == 2 && outLength == 4) {
        decodeTable[static_cast<uint32_t>(first << 8 | second)] = Utf32(out);
      }
    }
  }
  if (codePoints) {
    std::map<uint32_t, bool> seen;
    for (const auto& [bytes, code] : decodeTable) seen[code] = true;
    for (const auto& [code, unused] : seen) std::printf("%04X\n", code);
    return 0;
  }
  std::map<uint32_t, uint32_t> encodeTable;
  for (uint32_t code = 0; code < 0x10000; ++code) {
    if (code >= 0xD800 && code < 0xE000) continue;
    char in[4];
    std::memcpy(in, &code, 4);
    char out[16];
    size_t outLength = sizeof out;
    if (Convert(encode, in, 4, out, &outLength) != 4) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(out);
    if (outLength == 1) encodeTable[code] = bytes[0];
    if (outLength == 2) encodeTable[code] = static_cast<uint32_t>(bytes[0] << 8 | bytes[1]);
  }
  std::printf("// Made by cp932_table_generator from the build machine's glibc; do not edit.\n");
  std::printf("inline constexpr bool kCp932Lead[256] = {");
  for (int byte = 0; byte < 256; ++byte) std::printf("%s%d,", byte % 32 == 0 ? "\n" : "", lead[byte] ? 1 : 0);
  std::printf("};\n");
  PrintTable("kCp932ToUnicode", decodeTable);
  PrintTable("kUnicodeToCp932", encodeTable);
  return 0;
}
