// Converts one picture to PNG with RECOIL, the independent decoder the
// whole-process benchmarks run beside `mag topng`: the file read whole,
// decoded, written as a palette PNG by libpng at its default settings (an
// RGB PNG for a picture of more than 256 colours).
// Build with build-recoil-peer, given a RECOIL source tree.
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

#include "recoil.h"

// Returns a malloc'd buffer that the caller must free, or NULL when the file cannot be opened,
// memory runs out or the read comes up short. If the open fails, *size is left as it was.
static unsigned char* ReadWhole(const char* path, int* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  long length = ftell(file);
  fseek(file, 0, SEEK_SET);
  // An empty file still asks for one byte, since malloc(0) may return NULL, which would look like
  // a failure; *size is then 0.
  unsigned char* bytes = malloc(length > 0 ? (size_t)length : 1);
  if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  *size = (int)length;
  return bytes;
}

static int WritePng(const RECOIL* recoil, int colours, const int* palette, const char* path) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so a failing png_ call
  // further down ends in this branch and the function returns 0.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return 0;
  }
  png_init_io(png, file);
  const int width = RECOIL_GetWidth(recoil), height = RECOIL_GetHeight(recoil);
  const int* pixels = RECOIL_GetPixels(recoil);
  const int indexed = palette != NULL;
  const int colourType = indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) {
    png_color entries[256];
    for (int i = 0; i < colours; ++i) {
      // Entries are 0xRRGGBB and the casts keep the low byte: 0x12AB34 gives 0x12, 0xAB and 0x34.
      entries[i].red = (png_byte)(palette[i] >> 16);
      entries[i].green = (png_byte)(palette[i] >> 8);
      entries[i].blue = (png_byte)palette[i];
    }
    // The palette has to be set before png_write_info, which writes it out. libpng keeps its own
    // copy, so entries may go out of scope.
    png_set_PLTE(png, info, entries, colours);
  }
  png_write_info(png, info);
  unsigned char* row = malloc((size_t)width * 3);
  const unsigned char* indexes = indexed ? RECOIL_GetIndexes(recoil) : NULL;
  for (int y = 0; y < height; ++y) {
    if (indexed) {
      // Palette rows go out straight from the decoder's indexes, one byte a pixel: at width 640,
      // row 2 starts at 1280.
      png_write_row(png, (png_const_bytep)(indexes + (size_t)y * width));
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const int rgb = pixels[(size_t)y * width + x];
      row[3 * x] = (unsigned char)(rgb >> 16);
      row[3 * x + 1] = (unsigned char)(rgb >> 8);
      row[3 * x + 2] = (unsigned char)rgb;
    }
    png_write_row(png, row);
  }
  free(row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  return fclose(file) == 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: recoil_topng INPUT OUTPUT.png\n");
    return 2;
  }
  int size = 0;
  unsigned char* content = ReadWhole(argv[1], &size);
  RECOIL* recoil = RECOIL_New();
  // The tests run left to right, so the decoder is reached only with both pointers valid.
  if (content == NULL || recoil == NULL || !RECOIL_Decode(recoil, argv[1], content, size)) {
    fprintf(stderr, "%s: cannot decode\n", argv[1]);
    return 1;
  }
  const int colours = RECOIL_GetColors(recoil);
  const int* palette = RECOIL_ToPalette(recoil);
  // WritePng takes the size and pixels from recoil, so recoil must outlive this call.
  const int ok = WritePng(recoil, colours, palette, argv[2]);
  RECOIL_Delete(recoil);
  free(content);
  return ok ? 0 : 1;
}
