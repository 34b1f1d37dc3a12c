#include "mag_image.h"

#include <iconv.h>

#include <cstring>
#include <new>
#include <vector>

#include "decode.h"
#include "mag_contents.h"
#include "render.h"

namespace mag_image {

namespace {

bool Parse(const uint8_t* data, size_t size, magtool::MagFile* file, std::string* error) {
  if (!HasSignature(data, size)) {
    *error = "not a MAG file (no MAKI02 signature)";
    return false;
  }
  return magtool::ParseMagFile(std::vector<uint8_t>(data, data + size), file, error);
}

// Shift-JIS to UTF-8 with a converter of this call's own; bytes that form
// no character are skipped.
std::string ShiftJisToUtf8(const std::string& sjisText) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  std::string in = sjisText, out(4 * sjisText.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  while (left > 0 && iconv(converter, &from, &left, &to, &room) == static_cast<size_t>(-1)) {
    ++from;
    --left;
  }
  iconv_close(converter);
  out.resize(out.size() - room);
  return out;
}

}  // namespace

bool HasSignature(const uint8_t* data, size_t size) {
  return size >= magtool::kMagSignature.size() &&
         std::memcmp(data, magtool::kMagSignature.data(), magtool::kMagSignature.size()) == 0;
}

bool Decode(const uint8_t* data, size_t size, magtool::RgbaImage* image, std::string* error) {
  try {
    magtool::MagFile file;
    return Parse(data, size, &file, error) && magtool::DecodeToRgba(file, magtool::RenderOptions{}, image, error);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to decode the picture";
    return false;
  }
}

bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  try {
    magtool::MagFile file;
    if (!Parse(data, size, &file, error)) return false;
    // The reason a decode would give for a picture it cannot lay out.
    if (std::string problem = magtool::GeometryProblem(file); !problem.empty()) {
      *error = std::move(problem);
      return false;
    }
    const magtool::Geometry shape = magtool::GeometryOfFile(file);
    *width = shape.width;
    *height = file.Lines200() ? 2 * shape.lines : shape.lines;
    return true;
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to read the picture";
    return false;
  }
}

std::string CommentText(const uint8_t* data, size_t size) {
  if (!HasSignature(data, size)) return {};
  std::string comment;
  for (size_t i = magtool::kMagSignature.size(); i < size && data[i] != magtool::kCommentEnd; ++i) {
    comment += static_cast<char>(data[i] < 0x20 || data[i] == 0x7F ? ' ' : data[i]);
  }
  std::string text = ShiftJisToUtf8(comment);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace mag_image
