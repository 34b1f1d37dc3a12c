#include "dos_path.h"

#include <cstdint>
#include <cstring>

#include "sjis.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Bytes taken by the character at c: 2 for a Shift-JIS lead byte with its
// second byte, else 1. A lead byte at the very end stands alone.
size_t CharacterLength(const char* c) {
  return sjis::IsLeadByte(static_cast<uint8_t>(c[0])) && c[1] != '\0' ? 2 : 1;
}

// Copies [begin, end) into a field of size bytes, cut at the last whole
// character that fits, and terminates it.
void CopyCut(char* field, size_t size, const char* begin, const char* end) {
  size_t length = 0;
  for (const char* c = begin; c < end;) {
    const size_t step = CharacterLength(c);
    if (length + step > size - 1) break;
    std::memcpy(field + length, c, step);
    length += step;
    c += step;
  }
  field[length] = '\0';
}

bool EndsInSeparator(const char* text) {
  bool last = false;
  for (const char* c = text; *c != '\0'; c += CharacterLength(c)) {
    last = CharacterLength(c) == 1 && IsSeparator(*c);
  }
  return last;
}

// Appends to a bounded buffer, counting what did not fit.
class BoundedText {
 public:
  BoundedText(char* out, size_t size) : out_(out), size_(size) {
    if (size_ > 0) out_[0] = '\0';
  }
  void Add(char c) {
    if (length_ + 1 < size_) {
      out_[length_] = c;
      out_[length_ + 1] = '\0';
    }
    ++length_;
  }
  void Add(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) Add(*c);
  }
  size_t Length() const { return length_; }

 private:
  char* out_;
  size_t size_;
  size_t length_ = 0;
};

}  // namespace

PathParts SplitPath(const char* path) {
  PathParts parts;
  const char* c = path;
  while (*c == ' ' || *c == '\t') ++c;
  if (IsAsciiLetter(c[0]) && c[1] == ':') {
    CopyCut(parts.drive, kDriveBytes, c, c + 2);
    c += 2;
  }
  // One pass finds the end of the directory (behind its last separator) and
  // the last dot after it; both only at the start of a character, so that a
  // second byte 5Ch of a double-byte character is no backslash.
  const char* name = c;
  const char* dot = nullptr;
  const char* end = c;
  for (; *end != '\0'; end += CharacterLength(end)) {
    if (CharacterLength(end) != 1) continue;
    if (IsSeparator(*end)) {
      name = end + 1;
      dot = nullptr;
    } else if (*end == '.') {
      dot = end;
    }
  }
  if (dot == nullptr) dot = end;
  CopyCut(parts.directory, kDirectoryBytes, c, name);
  CopyCut(parts.baseName, kBaseNameBytes, name, dot);
  CopyCut(parts.extension, kExtensionBytes, dot, end);
  return parts;
}

size_t MergePath(char* out, size_t size, const char* drive, const char* directory, const char* baseName,
                 const char* extension) {
  BoundedText path(out, size);
  if (drive[0] != '\0') {
    path.Add(drive[0]);
    path.Add(':');
  }
  if (directory[0] != '\0') {
    path.Add(directory);
    if (!EndsInSeparator(directory)) path.Add('\\');
  }
  path.Add(baseName);
  if (extension[0] != '\0') {
    if (extension[0] != '.') path.Add('.');
    path.Add(extension);
  }
  return path.Length();
}
