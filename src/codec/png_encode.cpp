// Encoding PNG files. The chunks are laid out here and the image data is
// compressed here: libdeflate for a picture compressed as one piece, and
// zlib for a large picture deflated in strips on several cores at once, the
// strips joined into one stream (libdeflate cannot end a part of a stream
// without ending the stream). Compressing is most of the time `mag topng`
// takes for one file.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <thread>

#include "png_bytes.h"

namespace codec {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kColourTypePalette = 3;
// zlib level 1: on the bundled samples and the corpus, files 19% larger
// than level 4 in 42% less time (9% larger than level 2 in 13% less). Z_RLE
// is no faster on the literal-heavy pictures and two to three times larger
// on the others; the Sub and Up filters compress worse than none on most.
constexpr int kLevel = 1;
// libdeflate level 1: on the bundled samples and the corpus, in 45% less
// time than zlib's level 1, files 13% smaller in all, each of the corpus
// files 10 to 23% smaller; one sample of large flat areas and long repeats
// (TESTCARD) 20% larger with every row unfiltered, 20% smaller with the
// rows ChooseRowFilters filters. Level 4 is the first to make no unfiltered
// file larger, and takes as long as zlib's level 1.
constexpr int kOnePieceLevel = 1;
// Below this many bytes of rows a strip is not worth a thread: a 16-colour
// 640 x 400 picture (128 KB of rows) stays one strip, compressed without
// starting any. Past four strips a picture gains less than the threads cost.
constexpr size_t kMinStripBytes = 64 * 1024;
constexpr size_t kMaxStrips = 4;

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uint32_t crc = libdeflate_crc32(0, out.data() + typeAt, data.size() + 4);
  PutBig32(out, crc);
}

// Two pixels of at most 16 colours a byte, the left one in the high nibble;
// eight at a time through a 64-bit word: byte 2k + 1 shifted into the low
// nibble under byte 2k, then the even bytes gathered.
void PackNibbles(const uint8_t* indices, size_t width, uint8_t* out) {
  static_assert(std::endian::native == std::endian::little, "the words hold the pixels in host byte order");
  size_t x = 0;
  for (; x + 8 <= width; x += 8, out += 4) {
    uint64_t word;
    std::memcpy(&word, indices + x, 8);
    word = ((word << 4) | (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word | word >> 8) & 0x0000FFFF0000FFFFu;
    const uint32_t packed = static_cast<uint32_t>(word | word >> 16);
    std::memcpy(out, &packed, 4);
  }
  for (; x + 1 < width; x += 2) *out++ = static_cast<uint8_t>(indices[x] << 4 | indices[x + 1]);
  if (x < width) *out = static_cast<uint8_t>(indices[x] << 4);
}

// How many times a row's bytes change value from one to the next, roughly
// how many literals and matches deflate spends on it: as they stand, and as
// the Up filter leaves them, each byte less the one above. Sixteen bytes at
// a time in vectors the compiler maps to the processor's, each lane
// counting up to 255 before it is emptied.
struct RowChanges {
  size_t asTheyAre = 0;
  size_t upFiltered = 0;
};

RowChanges CountChanges(const uint8_t* row, const uint8_t* above, size_t size) {
  using Bytes = uint8_t __attribute__((vector_size(16)));
  RowChanges changes;
  size_t i = 1;
  while (i + 16 <= size) {
    Bytes asTheyAre{}, upFiltered{};
    for (int block = 0; block < 255 && i + 16 <= size; ++block, i += 16) {
      Bytes here, left, hereAbove, leftAbove;
      std::memcpy(&here, row + i, 16);
      std::memcpy(&left, row + i - 1, 16);
      std::memcpy(&hereAbove, above + i, 16);
      std::memcpy(&leftAbove, above + i - 1, 16);
      // A comparison gives -1 in each lane where it holds.
      asTheyAre -= reinterpret_cast<Bytes>(here != left);
      upFiltered -= reinterpret_cast<Bytes>(static_cast<Bytes>(here - hereAbove) != static_cast<Bytes>(left - leftAbove));
    }
    for (int lane = 0; lane < 16; ++lane) {
      changes.asTheyAre += asTheyAre[lane];
      changes.upFiltered += upFiltered[lane];
    }
  }
  for (; i < size; ++i) {
    changes.asTheyAre += row[i] != row[i - 1];
    changes.upFiltered += static_cast<uint8_t>(row[i] - above[i]) != static_cast<uint8_t>(row[i - 1] - above[i - 1]);
  }
  return changes;
}

// Palette rows compress best unfiltered, but for a row that repeats the one
// above but for a few dots among many (a test card's grid, its bars) Up
// leaves long runs of zeros, which libdeflate's fastest level codes far
// better than the matches into the row above it finds. Up is taken where
// it makes the changes fewer than half: on the bundled samples and the
// corpus, a test card 34% smaller, no file more than 2% larger.
constexpr size_t kUpAdvantage = 2;
constexpr uint8_t kFilterUp = 2;

// Filters the palette rows, bottom up so each row is compared with the one
// above as it stands unfiltered.
void ChooseRowFilters(uint8_t* raw, size_t rowBytes, size_t rows) {
  const size_t pixelBytes = rowBytes - 1;
  for (size_t y = rows; y-- > 1;) {
    uint8_t* row = raw + y * rowBytes;
    const uint8_t* above = row - rowBytes;
    const RowChanges changes = CountChanges(row + 1, above + 1, pixelBytes);
    if (kUpAdvantage * changes.upFiltered >= changes.asTheyAre) continue;
    row[0] = kFilterUp;
    for (size_t i = 1; i <= pixelBytes; ++i) row[i] = static_cast<uint8_t>(row[i] - above[i]);
  }
}

// The rows as PNG stores them before compression: each row a filter byte
// and its pixels, 4 bits each for up to 16 colours, else a byte, or three
// for an image of colours. Written into raw, which a thread keeps from
// picture to picture, every byte written before it is read.
void RawRows(const IndexedImage& image, bool asColours, int depth, size_t* rowBytes, std::vector<uint8_t>* raw) {
  const size_t width = image.width;
  const size_t pixelBytes = asColours ? 3 * width : (depth == 4 ? (width + 1) / 2 : width);
  *rowBytes = pixelBytes + 1;
  raw->resize(*rowBytes * image.height);
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    uint8_t* row = raw->data() + y * *rowBytes + 1;
    row[-1] = 0;  // no filter; ChooseRowFilters may choose one
    const size_t first = y * width;
    if (asColours && !image.rgb.empty()) {
      static_assert(sizeof(Rgb) == 3, "a row of colours is the row's bytes");
      std::memcpy(row, image.rgb.data() + first, 3 * width);
    } else if (asColours) {
      for (size_t x = 0; x < width; ++x) {
        const Rgb c = image.palette[image.indices[first + x]];
        row[3 * x] = c.r;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.b;
      }
    } else if (depth == 4) {
      PackNibbles(image.indices.data() + first, width, row);
    } else {
      std::memcpy(row, image.indices.data() + first, width);
    }
  }
  if (!asColours) ChooseRowFilters(raw->data(), *rowBytes, image.height);
}

// A strip's deflate data, in a buffer left uninitialised: it is sized for
// the worst case, and only the pages deflate writes get touched.
struct DeflatedStrip {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

// Raw deflate of one strip. Every strip but the last ends with a sync flush,
// on a byte boundary with no final block, so the strips joined in order are
// one valid deflate stream.
bool DeflateStrip(const uint8_t* data, size_t size, bool last, DeflatedStrip* out) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  const size_t capacity = deflateBound(&stream, static_cast<uLong>(size)) + 16;
  out->bytes.reset(new uint8_t[capacity]);
  stream.next_in = const_cast<uint8_t*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out->bytes.get();
  stream.avail_out = static_cast<uInt>(capacity);
  const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
  const bool done = last ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
  out->size = stream.total_out;
  deflateEnd(&stream);
  return done;
}

// A thread's compressor, kept from picture to picture with its buffers, so
// that a worker of a batch allocates them once.
class OnePieceCompressor {
 public:
  OnePieceCompressor() : compressor_(libdeflate_alloc_compressor(kOnePieceLevel)) {}
  ~OnePieceCompressor() { libdeflate_free_compressor(compressor_); }
  OnePieceCompressor(const OnePieceCompressor&) = delete;
  OnePieceCompressor& operator=(const OnePieceCompressor&) = delete;

  bool Compress(const std::vector<uint8_t>& raw, std::vector<uint8_t>* zlibData) {
    if (compressor_ == nullptr) return false;
    // Only what libdeflate writes is read: the room grows when it must and is
    // never cleared.
    const size_t bound = libdeflate_zlib_compress_bound(compressor_, raw.size());
    if (capacity_ < bound) {
      bytes_.reset(new uint8_t[bound]);
      capacity_ = bound;
    }
    const size_t size = libdeflate_zlib_compress(compressor_, raw.data(), raw.size(), bytes_.get(), capacity_);
    zlibData->assign(bytes_.get(), bytes_.get() + size);
    return size != 0;
  }

 private:
  libdeflate_compressor* compressor_;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// The zlib stream of the rows in one piece.
bool CompressOnePiece(const std::vector<uint8_t>& raw, std::vector<uint8_t>* zlibData) {
  thread_local OnePieceCompressor compressor;
  return compressor.Compress(raw, zlibData);
}

// The zlib stream of the rows: header, the strips' deflate data, and the
// Adler-32 of all the rows.
bool Compress(const std::vector<uint8_t>& raw, size_t rowBytes, int workers, std::vector<uint8_t>* zlibData) {
  const size_t rows = raw.size() / rowBytes;
  const size_t wanted = std::min({static_cast<size_t>(std::max(workers, 1)), raw.size() / kMinStripBytes, kMaxStrips});
  const size_t strips = std::clamp<size_t>(wanted, 1, rows);
  if (strips == 1) return CompressOnePiece(raw, zlibData);
  std::vector<DeflatedStrip> parts(strips);
  std::vector<char> ok(strips, 0);
  auto deflatePart = [&](size_t i) {
    const size_t from = rows * i / strips * rowBytes, to = rows * (i + 1) / strips * rowBytes;
    ok[i] = DeflateStrip(raw.data() + from, to - from, i + 1 == strips, &parts[i]);
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < strips; ++i) threads.emplace_back(deflatePart, i);
  deflatePart(0);
  for (std::thread& thread : threads) thread.join();
  if (std::count(ok.begin(), ok.end(), 0) != 0) return false;

  zlibData->assign({0x78, 0x01});  // deflate, 32 KB window, the fastest level (FLEVEL 0)
  for (const DeflatedStrip& part : parts) zlibData->insert(zlibData->end(), part.bytes.get(), part.bytes.get() + part.size);
  PutBig32(*zlibData, libdeflate_adler32(1, raw.data(), raw.size()));
  return true;
}

}  // namespace

bool EncodePng(const IndexedImage& image, std::vector<uint8_t>* png, std::string* error, int workers) {
  const bool asColours = !image.rgb.empty() || image.palette.size() > 256;
  const int depth = !asColours && image.palette.size() <= 16 ? 4 : 8;
  size_t rowBytes = 0;
  thread_local std::vector<uint8_t> raw, zlibData;
  RawRows(image, asColours, depth, &rowBytes, &raw);
  if (image.width <= 0 || image.height <= 0 || !Compress(raw, rowBytes, workers, &zlibData)) {
    *error = "cannot compress the PNG image data";
    return false;
  }
  png->clear();
  png->reserve(zlibData.size() + 69 + 3 * image.palette.size());  // with the chunks around the image data
  png->insert(png->end(), std::begin(kPngSignature), std::end(kPngSignature));
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(image.width));
  PutBig32(header, static_cast<uint32_t>(image.height));
  // Bit depth, colour type, then compression, filter and interlace methods 0.
  header.insert(header.end(), {static_cast<uint8_t>(depth), asColours ? kColourTypeRgb : kColourTypePalette, 0, 0, 0});
  PutChunk(*png, "IHDR", header);
  if (!asColours) {
    std::vector<uint8_t> entries;
    for (const Rgb& c : image.palette) entries.insert(entries.end(), {c.r, c.g, c.b});
    PutChunk(*png, "PLTE", entries);
  }
  PutChunk(*png, "IDAT", zlibData);
  PutChunk(*png, "IEND", {});
  return true;
}

}  // namespace codec
