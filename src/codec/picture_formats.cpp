/*
 * Holds the list of format rows and answers from it which format some bytes or a file name belong
 * to. Lookups go through the rows in order and the first match wins. The MacBinary functions use
 * the same lookup to decide whether a header is to be taken off.
 */
#include "picture_format.h"

#include <algorithm>
#include <cctype>

#include "mag_format.h"
#include "picture_signatures.h"
#include "maki01_format.h"
#include "pi_format.h"

namespace codec {

namespace {

// Built at the first call, so a row can be added even while other static objects are being set up.
std::vector<const PictureFormat*>& Rows() {
  static std::vector<const PictureFormat*> rows = {&kMagFormat, &kMaki01Format, &kPiFormat};
  return rows;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

std::span<const PictureFormat* const> PictureFormats() { return Rows(); }

// Only the address is kept, so the format must outlive the table's use. Growing the list can
// invalidate spans handed out by PictureFormats.
void AddPictureFormat(const PictureFormat& format) { Rows().push_back(&format); }

const PictureFormat& FormatOf(const uint8_t* data, size_t size) {
  for (const PictureFormat* format : Rows()) {
    if (format->matches(data, size)) return *format;
  }
  return *Rows().front();
}

bool IsKnownPicture(const uint8_t* data, size_t size) {
  return std::any_of(Rows().begin(), Rows().end(),
                     [&](const PictureFormat* format) { return format->matches(data, size); });
}

bool HasPictureExtension(std::string_view name) {
  // Only the part behind the last dot counts: "a.mag.PI" is tested as "PI".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view extension = name.substr(dot + 1);
  for (const PictureFormat* format : Rows()) {
    for (std::string_view known : format->extensions) {
      if (SameLetters(extension, known)) return true;
    }
  }
  return false;
}

PictureBytes PictureIn(const uint8_t* data, size_t size) {
  // Bytes that already begin a picture are left alone, even if they could pass for a MacBinary
  // header.
  if (!IsKnownPicture(data, size) && format::HasMacBinaryHeader(data, size)) {
    const size_t fork = std::min<size_t>(format::MacBinaryDataForkLength(data), size - format::kMacBinaryHeaderBytes);
    const uint8_t* inside = data + format::kMacBinaryHeaderBytes;
    if (IsKnownPicture(inside, fork)) return {inside, fork, true};
  }
  return {data, size, false};
}

bool TakeOffMacBinary(std::vector<uint8_t>* bytes) {
  const PictureBytes picture = PictureIn(bytes->data(), bytes->size());
  if (!picture.macBinary) return false;
  // The tail goes first, while positions still count from the header's start.
  bytes->erase(bytes->begin() + static_cast<int64_t>(picture.size + format::kMacBinaryHeaderBytes), bytes->end());
  bytes->erase(bytes->begin(), bytes->begin() + format::kMacBinaryHeaderBytes);
  return true;
}

std::string FormatNames() {
  std::string names;
  const auto& rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) names += i + 1 == rows.size() ? " and " : ", ";
    names += rows[i]->name;
  }
  return names;
}

}  // namespace codec
