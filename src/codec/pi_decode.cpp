#include "pi_decode.h"

#include <algorithm>
#include <cstring>
#include <bit>

namespace codec {

namespace {

// The stream's bits, most significant first, through a 64-bit window that
// each code's reading fills first (Fill: at least 57 bits, more than the
// longest code, a length's 47). Past the end it reads zeros, and RanOut
// says that some bit read lay past it.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size), totalBits_(8 * uint64_t{size}) {}

  void Fill() {
    if (held_ > 56) return;
    if (next_ + 8 <= size_) {
      // Eight bytes at once; those past the whole ones taken land in the
      // window's low bits, where the next fill puts the same bits again.
      uint64_t word;
      std::memcpy(&word, data_ + next_, 8);
      window_ |= __builtin_bswap64(word) >> held_;
      const int taken = (64 - held_) >> 3;
      next_ += taken;
      held_ += 8 * taken;
      return;
    }
    for (; held_ <= 56; held_ += 8, ++next_) {
      const uint64_t byte = next_ < size_ ? data_[next_] : 0;
      window_ |= byte << (56 - held_);
    }
  }
  // The next count bits (1 to 32), without taking them.
  uint32_t Peek(int count) const { return static_cast<uint32_t>(window_ >> (64 - count)); }
  // How many one bits come next, at most limit.
  int OnesAhead(int limit) const { return std::min(std::countl_one(window_), limit); }
  void Skip(int count) {
    window_ <<= count;
    held_ -= count;
    consumed_ += static_cast<uint64_t>(count);
  }
  uint32_t Take(int count) {
    if (count == 0) return 0;
    const uint32_t value = Peek(count);
    Skip(count);
    return value;
  }
  bool Bit() {
    Fill();
    return Take(1) != 0;
  }
  bool RanOut() const { return consumed_ > totalBits_; }
  // The stream's bytes that the bits read so far came from.
  uint64_t BytesUsed() const { return std::min<uint64_t>((consumed_ + 7) / 8, size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t totalBits_;
  size_t next_ = 0;
  uint64_t window_ = 0;
  int held_ = 0;
  uint64_t consumed_ = 0;
};

// Each previous colour's list of colours, most recently used first: an
// index read from the stream picks one, which then moves to the front. At
// 4 bits a pixel, which most pictures have, each list is 16 nibbles of one
// word (the front in the lowest) and each code is looked up by its 6 bits.
class ColourTables {
 public:
  explicit ColourTables(int bits) : bits_(bits), colours_(1 << bits) {
    if (bits == 4) {
      for (int p = 0; p < 16; ++p) {
        for (int i = 0; i < 16; ++i) nibbles_[p] |= uint64_t((p - i) & 15) << (4 * i);
      }
      for (uint32_t code = 0; code < 64; ++code) codes_[code] = CodeOf(code);
      return;
    }
    table_.resize(static_cast<size_t>(colours_) * colours_);
    for (int p = 0; p < colours_; ++p) {
      for (int i = 0; i < colours_; ++i) table_[p * colours_ + i] = static_cast<uint8_t>((p - i) & (colours_ - 1));
    }
  }

  // One colour after previous: the index coded 1x (0-1), 00x (2-3),
  // 010xx (4-7), 011xxx (8-15), ... up to bits - 1 prefix bits.
  uint8_t Read(BitReader& in, uint8_t previous) {
    in.Fill();
    if (bits_ == 4) {
      const Code code = codes_[in.Peek(6)];
      in.Skip(code.length);
      return FrontOf16(previous, code.index);
    }
    int index;
    if (in.Peek(1)) {
      index = static_cast<int>(in.Peek(2) & 1);
      in.Skip(2);
    } else {
      in.Skip(1);
      const int ones = in.OnesAhead(bits_ - 2);
      const int width = 1 + ones;
      in.Skip(ones + (width < bits_ - 1 ? 1 : 0));
      index = 1 << width | static_cast<int>(in.Take(width));
    }
    uint8_t* list = &table_[previous * colours_];
    const uint8_t colour = list[index];
    std::memmove(list + 1, list, index);
    list[0] = colour;
    return colour;
  }

 private:
  struct Code {
    uint8_t index, length;
  };

  // The 4-bit code the 6 bits begin with.
  static Code CodeOf(uint32_t bits) {
    if (bits & 0x20) return {static_cast<uint8_t>(bits >> 4 & 1), 2};
    if (!(bits & 0x10)) return {static_cast<uint8_t>(2 + (bits >> 3 & 1)), 3};
    if (!(bits & 0x08)) return {static_cast<uint8_t>(4 + (bits >> 1 & 3)), 5};
    return {static_cast<uint8_t>(8 + (bits & 7)), 6};
  }

  uint8_t FrontOf16(uint8_t previous, int index) {
    uint64_t& list = nibbles_[previous & 15];
    const int shift = 4 * index;
    const uint8_t colour = static_cast<uint8_t>(list >> shift & 15);
    const uint64_t before = list & ((uint64_t{1} << shift) - 1);
    const uint64_t after = shift == 60 ? 0 : list & ~((uint64_t{1} << (shift + 4)) - 1);
    list = after | before << 4 | colour;
    return colour;
  }

  int bits_;
  int colours_;
  uint64_t nibbles_[16] = {};
  Code codes_[64] = {};
  std::vector<uint8_t> table_;
};

// A copy's length in pixel pairs: k one-bits, a zero unless k reaches 23,
// then k bits below a leading one.
uint32_t ReadLength(BitReader& in) {
  in.Fill();
  const int k = in.OnesAhead(23);
  in.Skip(k + (k < 23 ? 1 : 0));
  return uint32_t{1} << k | in.Take(k);
}

// The position codes: 00 left, 01 a line up, 10 two lines up, 110 up and
// right, 111 up and left.
int ReadPosition(BitReader& in) {
  in.Fill();
  const int code = static_cast<int>(in.Take(2));
  return code == 3 ? 3 + static_cast<int>(in.Take(1)) : code;
}

struct Decoder {
  const PiFile& file;
  std::vector<uint8_t>& pixels;
  BitReader in;
  ColourTables tables;
  uint64_t total;

  uint8_t Previous(uint64_t at) const { return at == 0 ? 0 : pixels[at - 1]; }

  // A literal pair at `at` (one pixel when only one is left).
  void Literals(uint64_t at) {
    pixels[at] = tables.Read(in, Previous(at));
    if (at + 1 < total) pixels[at + 1] = tables.Read(in, pixels[at]);
  }

  uint64_t Distance(int position, uint64_t at) const {
    const int64_t width = file.width;
    switch (position) {
      case 0: {
        // Two to the left, or four when the two pixels just written differ.
        // A picture of one pixel has one: either distance reads it.
        const uint64_t last = at == 0 ? 0 : at - 2;
        if (last + 1 >= total) return 2;
        return pixels[last] == pixels[last + 1] ? 2 : 4;
      }
      case 1: return width;
      case 2: return 2 * width;
      case 3: return width - 1;
      default: return width + 1;
    }
  }

  // Pixels [at, end) from distance back. A source before the first pixel
  // reads the picture's first or second pixel as it stands (the two colours
  // the stream begins with, until they are overwritten): the first at an
  // even distance back, the second at an odd one (a picture of one pixel
  // has only the first).
  void Copy(uint64_t at, uint64_t end, uint64_t distance) {
    // A picture one pixel wide has its up-and-right pixel at distance 0:
    // each pixel its own source, left as it is.
    if (distance == 0) return;
    for (; at < end && at < distance; ++at) pixels[at] = pixels[std::min((at - distance) & 1, total - 1)];
    if (at == end) return;
    if (end - at <= distance) {
      std::memcpy(&pixels[at], &pixels[at - distance], end - at);
      return;
    }
    if (end - at <= 32) {
      for (; at < end; ++at) pixels[at] = pixels[at - distance];
      return;
    }
    // Forward in pieces, each as long as what lies between the source's
    // start and the piece: that much is written before it is read, and as
    // the copy repeats with the distance's period, the pieces double.
    const uint64_t from = at - distance;
    while (at < end) {
      const uint64_t piece = std::min(end - at, at - from);
      std::memcpy(&pixels[at], &pixels[from], piece);
      at += piece;
    }
  }

  // Decodes up to total pixels; the offset reached.
  uint64_t Run() {
    Literals(0);
    if (in.RanOut()) return 0;
    int last = -1;
    uint64_t at = 0;
    while (at < total) {
      const uint64_t before = at;
      const int position = ReadPosition(in);
      if (position == last) {
        // The same position again: literal pairs, another while a 1 follows.
        do {
          Literals(at);
          at += 2;
        } while (at < total && !in.RanOut() && in.Bit());
        last = -1;
      } else {
        const uint64_t length = ReadLength(in);
        if (in.RanOut()) return before;
        const uint64_t distance = Distance(position, at);
        Copy(at, std::min(total, at + 2 * length), distance);
        at = std::min(total, at + 2 * length);
        last = position;
      }
      if (in.RanOut()) return before;
    }
    return total;
  }
};

void PlaceOnScreen(DecodedPicture* picture) {
  picture->screen.assign(static_cast<size_t>(kScreenWidth) * kScreenLines, 0);
  const int width = std::min(picture->width, kScreenWidth);
  for (int y = 0; y < std::min(picture->height, kScreenLines); ++y) {
    std::memcpy(&picture->screen[static_cast<size_t>(y) * kScreenWidth],
                &picture->pixels[static_cast<size_t>(y) * picture->width], width);
  }
}

}  // namespace

std::vector<Rgb> ShownPiPalette(const PiFile& file) {
  const Dac dac = MachineOf(file).dac;
  if (dac == Dac::kPc98) return {};
  std::vector<Rgb> shown = file.palette;
  for (Rgb& colour : shown) colour = Widen(colour, dac, file.bitsPerPixel == 8);
  return shown;
}

bool DecodePi(const PiFile& file, bool withScreen, DecodedPicture* picture, std::string* error, PiStreamEnd* end) {
  if (std::string refusal = PiRefusal(file); !refusal.empty()) {
    *error = std::move(refusal);
    return false;
  }
  picture->width = file.width;
  picture->height = file.height;
  const uint64_t total = uint64_t{file.width} * file.height;
  picture->pixels.assign(total, 0);
  const uint64_t streamBytes = file.bytes.size() - std::min<uint64_t>(file.streamPosition, file.bytes.size());
  Decoder decoder{file, picture->pixels, BitReader(file.bytes.data() + file.bytes.size() - streamBytes, streamBytes),
                  ColourTables(file.bitsPerPixel), total};
  const uint64_t reached = decoder.Run();
  // What a code cut short wrote is not the picture's.
  std::fill(picture->pixels.begin() + static_cast<int64_t>(reached), picture->pixels.end(), 0);
  if (end != nullptr) {
    end->pixels = reached;
    end->streamBytes = decoder.in.BytesUsed();
    end->damage = reached < total ? "the bit stream ends after " + std::to_string(reached) + " of " +
                                        std::to_string(total) + " pixels"
                                  : "";
  }
  picture->lines200 = MachineOf(file).tallPixels;
  picture->colours256 = file.bitsPerPixel == 8;
  picture->palette = file.palette;
  picture->shownPalette = ShownPiPalette(file);
  if (withScreen) PlaceOnScreen(picture);
  return true;
}

}  // namespace codec
