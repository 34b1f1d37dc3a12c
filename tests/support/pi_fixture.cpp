/*
 * Encodes pictures as Pi files and makes pictures to encode. EncodePi writes the header and
 * palette, then an Encoder adds the bit stream: Stream takes the longest copy at each point, or a
 * chain of literal pairs where it finds none. Literals are coded by their place in colour lists
 * that change with each literal, so the order of the Colour calls is part of the format.
 */
#include "pi_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace pi_fixture {

namespace {

class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit(value >> i & 1);
  }
  void Bit(bool bit) {
    // Bits fill a byte from the top, and a new byte starts only when a bit needs it, so the unused
    // low bits of the last one stay 0.
    if (used_ == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
    used_ = (used_ + 1) % 8;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

class Encoder {
 public:
  Encoder(const Picture& picture, Codes* codes)
      : p_(picture), codes_(codes), colours_(1 << picture.bits), tables_(colours_ * colours_) {
    for (int prev = 0; prev < colours_; ++prev) {
      // One list for each previous colour, starting with that colour and counting down with
      // wrap-around: with 16 colours, the list for 2 starts 2, 1, 0, 15.
      for (int i = 0; i < colours_; ++i) tables_[prev * colours_ + i] = static_cast<uint8_t>((prev - i) & (colours_ - 1));
    }
    total_ = static_cast<int64_t>(picture.width) * picture.height;
  }

  std::vector<uint8_t> Stream() {
    const auto& px = p_.pixels;
    // The first pair is coded before the loop, yet at stays 0: these two pixels serve as the
    // source for copies from before the picture. The loop therefore always opens with a copy, as
    // position 0 reproduces at least this pair.
    Colour(px[0], 0);
    if (total_ > 1) Colour(px[1], px[0]);
    int last = -1;
    int64_t at = 0;
    while (at < total_) {
      int position = -1;
      int64_t pairs = 0;
      for (int candidate = 0; candidate < 5; ++candidate) {
        // The position just used is barred, because writing it twice in a row is the mark for
        // literals.
        if (candidate == last) continue;
        const int64_t run = Run(candidate, at);
        if (run > pairs) {
          pairs = run;
          position = candidate;
        }
      }
      if (position >= 0) {
        Position(position);
        Length(static_cast<uint32_t>(pairs));
        // Has to run before at moves on, since Count works out the distance from the copy's start.
        Count(position, at, pairs);
        at = std::min(total_, at + 2 * pairs);
        last = position;
        continue;
      }
      // Nothing to copy: the last position again, then literal pairs until
      // a copy can follow.
      Position(last);
      if (codes_) ++codes_->literalChains;
      for (bool first = true;; first = false) {
        if (!first) {
          out_.Bit(1);
          if (codes_) ++codes_->chainedPairs;
        }
        Colour(px[at], at == 0 ? 0 : px[at - 1]);
        if (at + 1 < total_) Colour(px[at + 1], px[at]);
        at += 2;
        // At the picture's end the chain stops without a closing bit.
        if (at >= total_) break;
        if (AnyRun(at)) {
          out_.Bit(0);
          break;
        }
      }
      // Bars no position after a chain. AnyRun has just found a copy, so the next round takes one
      // and Position never receives -1.
      last = -1;
    }
    return out_.bytes();
  }

 private:
  int64_t Distance(int position, int64_t at) const {
    const int64_t width = p_.width;
    switch (position) {
      case 0: {
        // The pair before at picks the distance: 2 if its pixels are equal, else 4. At the start
        // the first pair itself is asked.
        const int64_t from = at == 0 ? 0 : at - 2;
        if (from + 1 >= total_) return 2;
        return p_.pixels[from] == p_.pixels[from + 1] ? 2 : 4;
      }
      case 1: return width;
      case 2: return 2 * width;
      case 3: return width - 1;
      default: return width + 1;
    }
  }

  // The whole pairs from at that the position reproduces.
  int64_t Run(int position, int64_t at) const {
    const int64_t distance = Distance(position, at);
    // In a picture one pixel wide, position 3 has distance 0 and would copy a pixel from itself.
    if (distance <= 0) return 0;
    int64_t i = at;
    for (; i < total_; ++i) {
      // A source before the picture falls on the first pair by its parity: at width 8, pixel 3
      // copied from one line up gives 3 - 8 = -5, which is odd, so pixel 1. The min serves a
      // picture of a single pixel.
      const int64_t source = i - distance >= 0 ? i - distance : std::min((i - distance) & 1, total_ - 1);
      if (p_.pixels[i] != p_.pixels[source]) break;
    }
    // The pixels up to the end, or up to the pair the first difference is in.
    const int64_t pairs = i == total_ ? (i - at + 1) / 2 : (i - at) / 2;
    // The largest count Length can write, with 23 bits behind its leading 1; a longer run is cut
    // here.
    return std::min<int64_t>(pairs, (int64_t{1} << 24) - 1);
  }

  bool AnyRun(int64_t at) const {
    for (int position = 0; position < 5; ++position) {
      if (Run(position, at) > 0) return true;
    }
    return false;
  }

  void Position(int position) {
    // The codes are 00, 01, 10, 110 and 111, so none begins another.
    if (position < 3) {
      out_.Bits(static_cast<uint32_t>(position), 2);
    } else {
      out_.Bits(position == 3 ? 6 : 7, 3);
    }
  }

  void Length(uint32_t pairs) {
    // k is the place of the highest set bit: k ones, a zero, then the k bits below it. 5 pairs
    // give k = 2 and 110 01; 1 pair gives a lone 0. At k = 23 the zero is left out, as no longer
    // prefix exists. The count must not be 0.
    int k = 0;
    while (k < 23 && (pairs >> (k + 1)) != 0) ++k;
    for (int i = 0; i < k; ++i) out_.Bit(1);
    if (k < 23) out_.Bit(0);
    out_.Bits(pairs & ((uint32_t{1} << k) - 1), k);
  }

  void Colour(uint8_t colour, uint8_t previous) {
    uint8_t* list = &tables_[previous * colours_];
    const int index = static_cast<int>(std::find(list, list + colours_, colour) - list);
    if (index == colours_) throw std::invalid_argument("a colour number past the palette");
    if (index < 2) {
      out_.Bit(1);
      out_.Bit(index);
    } else {
      // Places 2 and up are coded by the width below their highest bit, in the same way as
      // lengths. With 16 colours, place 5 has width 2 and gives 0, 1, 0, 01; the zero behind the
      // ones is dropped at the largest width, here 3.
      int width = 1;
      while ((index >> (width + 1)) != 0) ++width;
      out_.Bit(0);
      for (int i = 1; i < width; ++i) out_.Bit(1);
      if (width < p_.bits - 1) out_.Bit(0);
      out_.Bits(static_cast<uint32_t>(index) & ((1u << width) - 1), width);
    }
    // Moves the colour to the front, which a decoder must do too: 2, 1, 0, 15 becomes 0, 2, 1, 15
    // after coding 0.
    std::copy_backward(list, list + index, list + index + 1);
    list[0] = colour;
  }

  void Count(int position, int64_t at, int64_t pairs) {
    if (!codes_) return;
    ++codes_->positions[position];
    codes_->longestCopy = std::max<uint32_t>(codes_->longestCopy, static_cast<uint32_t>(pairs));
    if (position == 0 && Distance(0, at) == 4) ++codes_->firstLeftOfFour;
  }

  const Picture& p_;
  Codes* codes_;
  int colours_;
  std::vector<uint8_t> tables_;
  int64_t total_ = 0;
  BitWriter out_;
};

void Put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

std::vector<uint8_t> EncodePi(const Picture& picture, Codes* codes) {
  std::vector<uint8_t> out;
  out.reserve(64 + picture.comment.size() + picture.extension.size() + 3 * picture.palette.size());
  out.push_back('P');
  out.push_back('i');
  out.insert(out.end(), picture.comment.begin(), picture.comment.end());
  if (picture.commentEnd) out.push_back(0x1A);
  out.push_back(0);
  // The top bit tells that no palette is stored; the loop below then writes nothing.
  out.push_back(picture.palette.empty() ? 0x80 : 0);
  out.push_back(picture.aspectN);
  out.push_back(picture.aspectM);
  out.push_back(static_cast<uint8_t>(picture.bits));
  std::string machine = picture.machine;
  machine.resize(4, ' ');
  out.insert(out.end(), machine.begin(), machine.end());
  Put16(out, static_cast<int>(picture.extension.size()));
  out.insert(out.end(), picture.extension.begin(), picture.extension.end());
  Put16(out, picture.width);
  Put16(out, picture.height);
  for (const Rgb& colour : picture.palette) {
    out.push_back(colour.r);
    out.push_back(colour.g);
    out.push_back(colour.b);
  }
  const std::vector<uint8_t> stream = Encoder(picture, codes).Stream();
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

std::vector<Rgb> TestPalette(int bits) {
  std::vector<Rgb> palette(static_cast<size_t>(1) << bits);
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<uint8_t>(17 * (i & 15)), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)};
  }
  return palette;
}

namespace {

Picture Blank(int width, int height, int bits) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.bits = bits;
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  picture.palette = TestPalette(bits);
  return picture;
}

uint32_t Next(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  // The high half is returned because the low bits of such a generator repeat after short periods.
  return state >> 16;
}

}  // namespace

Picture Flat(int width, int height, int bits, uint8_t colour) {
  Picture picture = Blank(width, height, bits);
  std::fill(picture.pixels.begin(), picture.pixels.end(), colour);
  return picture;
}

Picture Noise(int width, int height, int bits, uint32_t seed) {
  Picture picture = Blank(width, height, bits);
  const int colours = 1 << bits;
  for (uint8_t& pixel : picture.pixels) pixel = static_cast<uint8_t>(Next(seed) % colours);
  return picture;
}

// Bands of the kinds each code serves, one below the other, each a few
// lines tall: a flat band, alternating pairs, a row and its copies, a row
// repeated two lines apart, diagonals both ways, and noise.
Picture Mixed(int width, int height, int bits) {
  Picture picture = Blank(width, height, bits);
  const int colours = 1 << bits;
  uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = &picture.pixels[static_cast<size_t>(y) * width];
    // Six bands of 4 lines repeat every 24 lines, so a picture needs at least 21 lines to reach
    // the noise.
    const int band = (y / 4) % 6;
    for (int x = 0; x < width; ++x) {
      switch (band) {
        case 0: row[x] = static_cast<uint8_t>((y / 24) % colours); break;
        case 1: row[x] = static_cast<uint8_t>((x / 2) % 2 ? 3 : 5); break;
        case 2: row[x] = static_cast<uint8_t>((x * 7 + y / 24) % colours); break;
        case 3: row[x] = static_cast<uint8_t>(y % 2 ? (x * 3) % colours : (x * 5 + 1) % colours); break;
        case 4: row[x] = static_cast<uint8_t>(((x + y) / 3 * 11) % colours); break;
        default: row[x] = static_cast<uint8_t>(Next(seed) % colours); break;
      }
    }
    if (band == 4 && (y / 4) % 12 == 10) {
      for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(((x - y + 4 * height) / 3 * 13) % colours);
    }
  }
  return picture;
}

}  // namespace pi_fixture
