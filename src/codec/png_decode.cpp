#include "png_bytes.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace codec {

namespace {

// Picture sizes beyond this are refused while reading, before libpng
// allocates for them: far above any screen, far below memory trouble.
constexpr png_uint_32 kMaxPngSide = 16384;
// The largest ancillary chunk (text, profile, ...) read into memory.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

// libpng reports errors by calling this, which must not return: the message
// is kept and control goes back to the setjmp of the call in progress.
void OnPngError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct ReadJob {
  const std::vector<uint8_t>* data;
  size_t position = 0;
  PngPicture* picture;
  std::vector<uint8_t> pixels;
  std::string message;
};

void TakeBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<ReadJob*>(png_get_io_ptr(png));
  if (job->data->size() - job->position < length) png_error(png, "the file ends early");
  std::copy_n(job->data->data() + job->position, length, out);
  job->position += length;
}

// Palette entries with their tRNS alpha composited over black, as a picture
// shown on the PC-98 has nothing behind it.
void ReadPalette(png_structp png, png_infop info, PngPicture* picture) {
  png_colorp entries = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &entries, &count);
  png_bytep alpha = nullptr;
  int alphaCount = 0;
  png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
  picture->palette.clear();
  for (int i = 0; i < count; ++i) {
    const unsigned a = i < alphaCount ? alpha[i] : 255;
    picture->palette.push_back({static_cast<uint8_t>(entries[i].red * a / 255),
                                static_cast<uint8_t>(entries[i].green * a / 255),
                                static_cast<uint8_t>(entries[i].blue * a / 255)});
  }
}

bool RunPngRead(ReadJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job->message, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngPicture* picture = job->picture;
  png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_read_fn(png, job, TakeBytes);
  png_read_info(png, info);
  picture->width = static_cast<int>(png_get_image_width(png, info));
  picture->height = static_cast<int>(png_get_image_height(png, info));
  picture->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
  if (picture->indexed) {
    ReadPalette(png, info, picture);
    png_set_packing(png);  // one byte an index whatever the bit depth
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // always RGBA
  }
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  job->pixels.assign(rowBytes * picture->height, 0);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture->height; ++y) png_read_row(png, job->pixels.data() + y * rowBytes, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

uint32_t Big32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// libpng takes a chunk's length field at its word and allocates that much
// for a text chunk before it finds the data missing, so a damaged file of a
// few bytes could ask for gigabytes. Every chunk must lie within the file.
bool ChunksFitTheFile(const std::vector<uint8_t>& png, std::string* error) {
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t length = Big32(&png[at]);
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    if (length > png.size() - at - 8 || png.size() - at - 8 - length < 4) {
      *error = "broken PNG file: the " + type + " chunk runs past the end of the file";
      return false;
    }
    if (type == "IEND") break;
    at += 12 + static_cast<size_t>(length);
  }
  return true;
}

}  // namespace

bool PngDeclaredSize(const std::vector<uint8_t>& png, uint32_t* width, uint32_t* height, std::string* error) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  // The IHDR chunk comes first: length 13, type, width, height.
  constexpr size_t kIhdrEnd = 8 + 8 + 8;
  if (png.size() < kIhdrEnd || std::memcmp(&png[12], "IHDR", 4) != 0) {
    *error = "broken PNG file: it does not begin with its IHDR chunk";
    return false;
  }
  *width = Big32(&png[16]);
  *height = Big32(&png[20]);
  return true;
}

bool DecodePng(const std::vector<uint8_t>& png, PngPicture* picture, std::string* error) {
  if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  if (!ChunksFitTheFile(png, error)) return false;
  ReadJob job{&png, 0, picture, {}, {}};
  if (!RunPngRead(&job)) {
    *error = "broken PNG file: " + job.message;
    return false;
  }
  const size_t count = static_cast<size_t>(picture->width) * picture->height;
  if (picture->indexed) {
    picture->indices = std::move(job.pixels);
    picture->rgb.clear();
    return true;
  }
  picture->indices.clear();
  picture->rgb.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &job.pixels[4 * i];
    const unsigned a = p[3];
    picture->rgb[i] = {static_cast<uint8_t>(p[0] * a / 255), static_cast<uint8_t>(p[1] * a / 255),
                       static_cast<uint8_t>(p[2] * a / 255)};
  }
  return true;
}

std::vector<Rgb> PixelColours(const PngPicture& picture) {
  if (!picture.indexed) return picture.rgb;
  std::vector<Rgb> colours;
  colours.reserve(picture.indices.size());
  for (uint8_t index : picture.indices) {
    colours.push_back(index < picture.palette.size() ? picture.palette[index] : Rgb{0, 0, 0});
  }
  return colours;
}

}  // namespace codec
