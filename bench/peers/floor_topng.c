// The floor under `mag topng` for one picture: a static program that reads
// the picture's file, compresses rows prepared beforehand with libdeflate's
// fastest level, writes the PNG and exits. It does no decoding, so what
// `mag topng` takes beyond it is decoding, rendering and its own start.
//   floor_topng PICTURE ROWS OUTPUT.png
// ROWS: width and height as two 32-bit big-endian numbers, the bit depth and
// the palette's entry count as a byte each, the palette (3 bytes an entry),
// then the filtered rows as PNG stores them (make-floor-rows writes it).
// Build: cc -O2 -static floor_topng.c -ldeflate
#include <libdeflate.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned char* ReadWhole(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  fseek(file, 0, SEEK_END);
  const long length = ftell(file);
  fseek(file, 0, SEEK_SET);
  unsigned char* bytes = malloc(length > 0 ? (size_t)length : 1);
  if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  *size = (size_t)length;
  return bytes;
}

static void PutBig32(unsigned char* out, uint32_t value) {
  out[0] = (unsigned char)(value >> 24);
  out[1] = (unsigned char)(value >> 16);
  out[2] = (unsigned char)(value >> 8);
  out[3] = (unsigned char)value;
}

static int PutChunk(FILE* file, const char* type, const unsigned char* data, size_t size) {
  unsigned char head[8], tail[4];
  PutBig32(head, (uint32_t)size);
  memcpy(head + 4, type, 4);
  uint32_t crc = libdeflate_crc32(0, type, 4);
  if (size != 0) crc = libdeflate_crc32(crc, data, size);  // a null buffer would restart the value
  PutBig32(tail, crc);
  return fwrite(head, 1, 8, file) == 8 && fwrite(data, 1, size, file) == size && fwrite(tail, 1, 4, file) == 4;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: floor_topng PICTURE ROWS OUTPUT.png\n");
    return 2;
  }
  size_t pictureSize = 0, rowsSize = 0;
  unsigned char* picture = ReadWhole(argv[1], &pictureSize);
  unsigned char* rows = ReadWhole(argv[2], &rowsSize);
  if (picture == NULL || rows == NULL || rowsSize < 10) return 1;
  const size_t entries = rows[9] == 0 ? 256 : rows[9];
  const size_t rowsAt = 10 + 3 * entries;
  struct libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  const size_t bound = libdeflate_zlib_compress_bound(compressor, rowsSize - rowsAt);
  unsigned char* zlib = malloc(bound);
  const size_t size = libdeflate_zlib_compress(compressor, rows + rowsAt, rowsSize - rowsAt, zlib, bound);
  FILE* out = fopen(argv[3], "wb");
  if (out == NULL || size == 0) return 1;
  unsigned char header[13];
  memcpy(header, rows, 8);
  header[8] = rows[8];
  header[9] = 3;  // a palette picture
  header[10] = header[11] = header[12] = 0;
  const int ok = fwrite("\x89PNG\r\n\x1a\n", 1, 8, out) == 8 && PutChunk(out, "IHDR", header, 13) &&
                 PutChunk(out, "PLTE", rows + 10, 3 * entries) && PutChunk(out, "IDAT", zlib, size) &&
                 PutChunk(out, "IEND", NULL, 0);
  return fclose(out) == 0 && ok ? 0 : 1;
}
