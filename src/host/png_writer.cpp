/*
 * Converts packed pixels to three bytes each and has libpng write them to a file as an 8-bit RGB
 * picture. WritePng owns the buffers, the file and the error state, while EncodeRows makes the
 * libpng calls and turns a libpng error into a false result. The message travels back through the
 * shared PngErrorState.
 */
#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

// libpng reports errors by longjmp; the handler keeps its message for the caller.
struct PngErrorState {
  std::string message;
};

// libpng requires that an error handler does not return. The message is copied first, then the
// jump lands at the setjmp in EncodeRows.
void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  state->message = message;
  png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Runs the libpng calls; kept apart so that nothing with a destructor lives
// in the frame that setjmp returns to.
bool EncodeRows(std::FILE* file, const std::vector<png_bytep>& rows, int width, int height,
                PngErrorState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (png == nullptr) {
    state.message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in a libpng call below makes setjmp return a second time, nonzero, so they all share
  // this cleanup. png and info are not changed after setjmp, so their values still hold then.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    if (state.message.empty()) state.message = "out of memory";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error) {
  std::vector<png_byte> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
    // 00123456h becomes the bytes 12h, 34h, 56h; the casts drop the higher bits.
    rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
  }
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // The row pointers point into rgb, which must not be resized before the rows are written.
  for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = &rgb[static_cast<size_t>(y) * width * 3];

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = path + ": " + std::strerror(errno);
    return false;
  }
  PngErrorState state;
  bool ok = EncodeRows(file, rows, width, height, state);
  // Buffered data may fail to reach the disk only at the close, so its result counts too. The file
  // is closed in either case, and an earlier libpng message is kept.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    state.message = std::strerror(errno);
  }
  if (!ok && error != nullptr) *error = path + ": " + state.message;
  return ok;
}

}  // namespace host
