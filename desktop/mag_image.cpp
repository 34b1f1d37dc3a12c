#include "mag_image.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "decode.h"
#include "mag_contents.h"
#include "maki01_file.h"
#include "picture_file.h"
#include "render.h"

namespace mag_image {

namespace {

constexpr const char* kNoSignature = "not a MAG file (no MAKI02 signature) nor a MAKI01 picture";

bool HasMagSignature(const uint8_t* data, size_t size) {
  return size >= codec::kMagSignature.size() &&
         std::memcmp(data, codec::kMagSignature.data(), codec::kMagSignature.size()) == 0;
}

// The picture's size as Decode gives it, from a MAKI01 header.
bool ReadMakiSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  codec::MakiFile file;
  if (!codec::ParseMakiFile(std::vector<uint8_t>(data, data + size), &file, error)) return false;
  *error = codec::MakiRefusal(file);
  if (!error->empty()) return false;
  *width = file.Width();
  *height = file.Lines200() ? 2 * file.Height() : file.Height();
  return true;
}

// The text between the signature and the end mark: a MAG file's comment,
// or a MAKI01 picture's machine and saver.
std::string StoredText(const uint8_t* data, size_t size) {
  size_t end = size;
  if (codec::HasMakiSignature(data, size)) end = std::min(size, codec::kMakiSaverAt + codec::kMakiSaverBytes);
  std::string text;
  for (size_t i = codec::kMagSignature.size(); i < end && data[i] != codec::kCommentEnd; ++i) {
    text += static_cast<char>(data[i] < 0x20 || data[i] == 0x7F ? ' ' : data[i]);
  }
  return text;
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
  return HasMagSignature(data, size) || codec::HasMakiSignature(data, size);
}

const char* KindOf(const uint8_t* data, size_t size) {
  return codec::HasMakiSignature(data, size) ? "MAKI01 picture" : "MAG picture";
}

bool Decode(const uint8_t* data, size_t size, codec::RgbaImage* image, std::string* error) {
  if (!HasSignature(data, size)) {
    *error = kNoSignature;
    return false;
  }
  try {
    return codec::DecodePictureToRgba(std::vector<uint8_t>(data, data + size), codec::RenderOptions{}, image,
                                        error);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to decode the picture";
    return false;
  }
}

bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  if (!HasSignature(data, size)) {
    *error = kNoSignature;
    return false;
  }
  try {
    if (codec::HasMakiSignature(data, size)) return ReadMakiSize(data, size, width, height, error);
    codec::MagFile file;
    if (!codec::ParseMagFile(std::vector<uint8_t>(data, data + size), &file, error)) return false;
    // The reason a decode would give for a picture it cannot lay out.
    if (std::string problem = codec::GeometryProblem(file); !problem.empty()) {
      *error = std::move(problem);
      return false;
    }
    const codec::Geometry shape = codec::GeometryOfFile(file);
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
  std::string text = ShiftJisToUtf8(StoredText(data, size));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace mag_image
