/*
 * Finds the table row that fits a block of bytes and hands the work to the functions that row
 * holds. Decode, ReadSize and CommentText take the same path: refuse bytes without a known
 * signature, step past a MacBinary header with PictureIn, then call the row's function. The
 * signature check must come first, because FormatOf falls back to a default row even for foreign
 * bytes.
 */
#include "mag_image.h"

#include <iconv.h>

#include <new>
#include <vector>

#include "render.h"

namespace mag_image {

namespace {

std::string NoSignature() { return "not a picture of a known format (" + codec::FormatNames() + ")"; }

// Shift-JIS to UTF-8 with a converter of this call's own; bytes that form
// no character are skipped.
std::string ShiftJisToUtf8(const std::string& sjisText) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return {};
  // A CP932 byte becomes at most three bytes of UTF-8 (a half-width katakana), so four per byte
  // leaves room and a failure below means bad input, not a full buffer.
  std::string in = sjisText, out(4 * sjisText.size() + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  // On failure iconv leaves from at the offending byte; stepping over it lets the rest convert. A
  // lead byte cut off at the end is dropped the same way.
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
  const codec::PictureBytes picture = codec::PictureIn(data, size);
  return codec::IsKnownPicture(picture.data, picture.size);
}

const codec::PictureFormat& FormatOf(const uint8_t* data, size_t size) {
  const codec::PictureBytes picture = codec::PictureIn(data, size);
  return codec::FormatOf(picture.data, picture.size);
}

// Callers print this with %s, so each description in the table must be null-terminated.
const char* KindOf(const uint8_t* data, size_t size) { return FormatOf(data, size).description.data(); }

bool Decode(const uint8_t* data, size_t size, codec::RgbaImage* image, std::string* error) {
  if (!HasSignature(data, size)) {
    *error = NoSignature();
    return false;
  }
  try {
    const codec::PictureBytes picture = codec::PictureIn(data, size);
    // The copy holds the picture without its MacBinary header and is made inside the try, since it
    // can run out of memory too.
    return FormatOf(data, size).decodeToRgba(std::vector<uint8_t>(picture.data, picture.data + picture.size),
                                             codec::RenderOptions{}, image, error);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to decode the picture";
    return false;
  }
}

bool ReadSize(const uint8_t* data, size_t size, int* width, int* height, std::string* error) {
  if (!HasSignature(data, size)) {
    *error = NoSignature();
    return false;
  }
  try {
    const codec::PictureBytes picture = codec::PictureIn(data, size);
    return FormatOf(data, size).readSize(picture.data, picture.size, width, height, error);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to read the picture";
    return false;
  }
}

std::string CommentText(const uint8_t* data, size_t size) {
  if (!HasSignature(data, size)) return {};
  const codec::PictureBytes picture = codec::PictureIn(data, size);
  std::string stored = FormatOf(data, size).comment(picture.data, picture.size);
  for (char& c : stored) {
    // Blanking before the conversion cannot split a character, as no second byte of Shift-JIS lies
    // in these ranges.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  std::string text = ShiftJisToUtf8(stored);
  // For text of blanks alone the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace mag_image
