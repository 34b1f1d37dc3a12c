// WritePng for the web build, which has zlib (built from Debian's source
// with the archive libraries) but no libpng: the screen as a palette PNG
// when it has at most 256 colours (4 bits a pixel up to 16, as the `mag`
// tool writes), else as RGB, deflated at zlib's best level. A saved screen
// is then a few tens of kilobytes, not the 768 KB of its raw pixels.
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "png_writer.h"

namespace host {
namespace {

constexpr size_t kMostPaletteColours = 256;

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The picture's colours in order of first use, each with its index; empty
// when there are more than a palette holds.
std::map<uint32_t, uint8_t> PaletteOf(const uint32_t* pixels, size_t count, std::vector<uint32_t>* colours) {
  std::map<uint32_t, uint8_t> indexOf;
  for (size_t i = 0; i < count; ++i) {
    if (indexOf.count(pixels[i]) != 0) continue;
    if (colours->size() == kMostPaletteColours) {
      colours->clear();
      return {};
    }
    indexOf.emplace(pixels[i], static_cast<uint8_t>(colours->size()));
    colours->push_back(pixels[i]);
  }
  return indexOf;
}

// Filter type 0 before each row; palette indices packed at bitDepth bits,
// or the RGB bytes when there is no palette.
std::vector<uint8_t> Scanlines(const uint32_t* pixels, int width, int height,
                               const std::map<uint32_t, uint8_t>& indexOf, int bitDepth) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (indexOf.empty()) {
      for (int x = 0; x < width; ++x) {
        raw.insert(raw.end(), {static_cast<uint8_t>(row[x] >> 16), static_cast<uint8_t>(row[x] >> 8),
                               static_cast<uint8_t>(row[x])});
      }
      continue;
    }
    const int perByte = 8 / bitDepth;
    for (int x = 0; x < width; x += perByte) {
      uint8_t byte = 0;
      for (int k = 0; k < perByte; ++k) {
        const uint8_t index = x + k < width ? indexOf.at(row[x + k]) : 0;
        byte = static_cast<uint8_t>(byte | index << (8 - bitDepth * (k + 1)));
      }
      raw.push_back(byte);
    }
  }
  return raw;
}

bool Deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>* out) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  out->resize(size);
  if (compress2(out->data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  out->resize(size);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, std::string* error) {
  std::vector<uint32_t> colours;
  const std::map<uint32_t, uint8_t> indexOf =
      PaletteOf(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), &colours);
  const bool paletted = !colours.empty();
  const int bitDepth = !paletted ? 8 : colours.size() <= 16 ? 4 : 8;

  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(width));
  PutBig32(header, static_cast<uint32_t>(height));
  // Bit depth, colour type (3 palette, 2 RGB), deflate, filters, no interlace.
  header.insert(header.end(), {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(paletted ? 3 : 2), 0, 0, 0});
  PutChunk(png, "IHDR", header);
  if (paletted) {
    std::vector<uint8_t> palette;
    for (const uint32_t colour : colours) {
      palette.insert(palette.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                     static_cast<uint8_t>(colour)});
    }
    PutChunk(png, "PLTE", palette);
  }
  std::vector<uint8_t> compressed;
  if (!Deflate(Scanlines(pixels, width, height, indexOf, bitDepth), &compressed)) {
    *error = "the picture cannot be compressed";
    return false;
  }
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (file != nullptr && std::fclose(file) != 0) ok = false;
  if (!ok) *error = path + ": cannot be written";
  return ok;
}

}  // namespace host
