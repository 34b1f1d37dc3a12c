#include "dos_names.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "sjis.h"

namespace platform::dosnames {

namespace {

constexpr size_t kBaseBytes = 8;
constexpr size_t kExtensionBytes = 3;

// Bytes no DOS file name may hold (besides the dot, which separates).
bool IsForbidden(uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  return std::strchr(" \"*+,/:;<=>?[\\]|", byte) != nullptr;
}

uint8_t UpperByte(uint8_t byte) { return (byte >= 'a' && byte <= 'z') ? byte - 'a' + 'A' : byte; }

// Length of the UTF-8 sequence a byte starts; 1 for a stray byte, so a name
// that is no valid UTF-8 is still walked one byte at a time.
size_t Utf8Length(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// One host character as it can stand in a DOS name: its Shift-JIS bytes,
// upper-case, or "_" when it has no Shift-JIS form or is forbidden.
std::string DosCharacter(std::string_view utf8Character) {
  std::string bytes;
  if (utf8Character.size() == 1 && static_cast<uint8_t>(utf8Character[0]) < 0x80) {
    bytes = utf8Character;  // ASCII is its own Shift-JIS form
  } else if (!sjis::FromUtf8(utf8Character, &bytes) || bytes.empty()) {
    return "_";
  }
  if (bytes.size() == 1) {
    const uint8_t byte = static_cast<uint8_t>(bytes[0]);
    bytes[0] = IsForbidden(byte) ? '_' : static_cast<char>(UpperByte(byte));
  }
  return bytes;
}

// The host name's characters in DOS form, the dots left out, cut so the
// result keeps to limit bytes without splitting a double-byte character.
std::string DosCharacters(std::string_view utf8, size_t limit) {
  std::string out;
  for (size_t i = 0; i < utf8.size() && out.size() < limit;) {
    const size_t length = std::min(Utf8Length(static_cast<uint8_t>(utf8[i])), utf8.size() - i);
    const std::string_view character = utf8.substr(i, length);
    i += length;
    if (character == ".") continue;
    const std::string bytes = DosCharacter(character);
    if (out.size() + bytes.size() > limit) break;
    out += bytes;
  }
  return out;
}

// Copies one field of a name or pattern into its blank-padded place, upper-
// case; "*" fills the rest of the field with "?" and ends it.
size_t FillField(std::string_view text, size_t i, char* field, size_t width) {
  size_t at = 0;
  while (i < text.size() && text[i] != '.') {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte == '*') {
      std::fill(field + at, field + width, '?');
      at = width;
      ++i;
      continue;
    }
    const size_t length = (sjis::IsLeadByte(byte) && i + 1 < text.size()) ? 2 : 1;
    if (at + length <= width) {
      field[at++] = length == 1 ? static_cast<char>(UpperByte(byte)) : text[i];
      if (length == 2) field[at++] = text[i + 1];
    } else {
      at = width;  // past the field: DOS drops the rest
    }
    i += length;
  }
  return i;
}

}  // namespace

std::string UpperCase(std::string_view sjisText) {
  std::string out(sjisText);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(out[i]);
    if (sjis::IsLeadByte(byte)) {
      ++i;
    } else {
      out[i] = static_cast<char>(UpperByte(byte));
    }
  }
  return out;
}

bool HostNameToSjis(std::string_view utf8, std::string* sjisOut) {
  // Most names are ASCII, which Shift-JIS holds unchanged: skip iconv for them.
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) {
    sjisOut->assign(utf8);
    return true;
  }
  return sjis::FromUtf8(utf8, sjisOut);
}

bool ShortNameOf(std::string_view hostUtf8, std::string* dosName) {
  std::string bytes;
  if (!HostNameToSjis(hostUtf8, &bytes)) return false;
  size_t base = 0, extension = 0;
  bool dot = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(bytes[i]);
    size_t length = 1;
    if (sjis::IsLeadByte(byte)) {
      if (i + 1 >= bytes.size()) return false;
      length = 2;
      ++i;
    } else if (byte == '.') {
      if (dot) return false;
      dot = true;
      continue;
    } else if (IsForbidden(byte)) {
      return false;
    }
    (dot ? extension : base) += length;
  }
  if (base == 0 || base > kBaseBytes || extension > kExtensionBytes) return false;
  if (dot && extension == 0) return false;
  *dosName = UpperCase(bytes);
  return true;
}

AliasParts AliasPartsOf(std::string_view hostUtf8) {
  const size_t dot = hostUtf8.rfind('.');
  const std::string_view baseText = dot == std::string_view::npos ? hostUtf8 : hostUtf8.substr(0, dot);
  const std::string_view extensionText =
      dot == std::string_view::npos ? std::string_view() : hostUtf8.substr(dot + 1);
  AliasParts parts;
  parts.base = DosCharacters(baseText, kBaseBytes - 2);  // room for "~1"
  if (parts.base.empty()) parts.base = "_";
  parts.extension = DosCharacters(extensionText, kExtensionBytes);
  return parts;
}

bool AliasOf(const AliasParts& parts, int n, std::string* dosName) {
  const std::string tail = "~" + std::to_string(n);
  if (tail.size() >= kBaseBytes) return false;
  // The base's longest start that leaves room for the tail and ends on a
  // character boundary.
  const size_t room = kBaseBytes - tail.size();
  size_t cut = 0;
  while (cut < parts.base.size()) {
    const size_t length = sjis::IsLeadByte(static_cast<uint8_t>(parts.base[cut])) ? 2 : 1;
    if (cut + length > room) break;
    cut += length;
  }
  if (cut == 0) return false;
  *dosName = parts.base.substr(0, cut) + tail;
  if (!parts.extension.empty()) *dosName += "." + parts.extension;
  return true;
}

FcbName ToFcbName(std::string_view sjisName) {
  FcbName fcb;
  std::fill(std::begin(fcb.bytes), std::end(fcb.bytes), ' ');
  const size_t i = FillField(sjisName, 0, fcb.bytes, kBaseBytes);
  if (i < sjisName.size() && sjisName[i] == '.') {
    FillField(sjisName, i + 1, fcb.bytes + kBaseBytes, kExtensionBytes);
  }
  return fcb;
}

bool Matches(const FcbName& pattern, std::string_view dosName) {
  const FcbName name = ToFcbName(dosName);
  for (size_t k = 0; k < sizeof(name.bytes); ++k) {
    if (pattern.bytes[k] != '?' && pattern.bytes[k] != name.bytes[k]) return false;
  }
  return true;
}

size_t LastSeparator(std::string_view dosPath) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(dosPath[i]);
    if (sjis::IsLeadByte(byte)) {
      ++i;
    } else if (byte == '\\' || byte == '/') {
      last = i;
    }
  }
  return last;
}

std::vector<std::string> SplitComponents(std::string_view dosPath) {
  std::vector<std::string> components;
  std::string current;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(dosPath[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < dosPath.size()) {
      current += dosPath.substr(i, 2);
      ++i;
    } else if (byte == '\\' || byte == '/') {
      if (!current.empty()) components.push_back(std::move(current));
      current.clear();
    } else {
      current += static_cast<char>(byte);
    }
  }
  if (!current.empty()) components.push_back(std::move(current));
  return components;
}

bool CreatedBefore(const HostEntry& a, const HostEntry& b) {
  return std::tie(a.seconds, a.nanoseconds, a.name) < std::tie(b.seconds, b.nanoseconds, b.name);
}

void DirectoryNames::Name(const std::vector<std::string_view>& hostNames) {
  dosOfHost_.reserve(dosOfHost_.size() + hostNames.size());
  hostOfDos_.reserve(hostOfDos_.size() + hostNames.size());
  std::vector<std::string_view> needAlias;
  for (const std::string_view host : hostNames) {
    if (Knows(host)) continue;
    std::string dos;
    if (ShortNameOf(host, &dos) && hostOfDos_.count(dos) == 0) {
      Give(host, dos);
    } else {
      needAlias.push_back(host);
    }
  }
  // Aliases come after every own name of the batch, so an alias never takes
  // the name of an entry that really is called that.
  for (const std::string_view host : needAlias) GiveAlias(host);
}

void DirectoryNames::GiveAlias(std::string_view hostName) {
  const AliasParts parts = AliasPartsOf(hostName);
  int& n = lastAliasNumber_[parts.base + "." + parts.extension];
  std::string dos;
  while (AliasOf(parts, ++n, &dos)) {
    if (hostOfDos_.find(dos) == hostOfDos_.end()) {
      Give(hostName, dos);
      return;
    }
  }
  // Every alias is taken: the entry stays without a DOS name, unseen by DOS.
  dosOfHost_.emplace(hostName, std::string());
}

void DirectoryNames::Give(std::string_view hostName, const std::string& dosName) {
  dosOfHost_.emplace(hostName, dosName);
  hostOfDos_.emplace(dosName, hostName);
}

const std::string* DirectoryNames::DosNameOf(std::string_view hostName) const {
  const auto found = dosOfHost_.find(hostName);
  return found == dosOfHost_.end() || found->second.empty() ? nullptr : &found->second;
}

const std::string* DirectoryNames::HostNameOf(std::string_view dosName) const {
  const auto found = hostOfDos_.find(dosName);
  return found == hostOfDos_.end() ? nullptr : &found->second;
}

}  // namespace platform::dosnames
