/*
 * Builds test inputs in memory. Make256 lays out a whole 256-colour file by hand, in the order
 * signature, header, palette, flag A, flag B, pixel data, and has to finish the three areas first
 * because the header holds their offsets and sizes. Parse and InputOf turn fixtures into what the
 * decoder and the encoder take, and EncoderPictures gathers named pictures with their positions
 * and modes. Nothing is kept between calls, and the same arguments give the same picture or bytes.
 */
#include "codec_fixtures.h"

#include <gtest/gtest.h>

namespace codec_test {

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Stripes that repeat at every copy distance, and runs of one colour.
mag_fixture::Picture Stripes(int width, int height) {
  // The colours are 0, 5 and 10 in bands 12 pixels wide, shifted by one band every 5 lines, so the
  // pattern repeats after 36 pixels and after 15 lines.
  mag_fixture::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>((x / 12 + y / 5) % 3 * 5));
  }
  return picture;
}

}  // namespace

std::vector<uint8_t> Make256(int width, int height, const std::vector<uint8_t>& pixels, uint16_t x0, uint16_t y0) {
  // With x0 = 6 and width = 13, left is 2, x1 is 18 and columns is 4 - 1 + 1 = 4: 16 pixels in 8
  // units, of which 2 pixels on the left and 1 on the right are padding.
  const int left = x0 & 3;
  const int x1 = x0 + width - 1;
  const int columns = (x1 >> 2) - (x0 >> 2) + 1;
  const int unitsPerLine = 2 * columns;
  // Units on whole 4-pixel columns, pixels outside the picture 0.
  std::vector<uint16_t> units(static_cast<size_t>(unitsPerLine) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = x + left;
      uint16_t& unit = units[static_cast<size_t>(y) * unitsPerLine + cx / 2];
      // The left pixel of a pair goes into the low byte, which is written first below. The OR
      // keeps the other half of the unit.
      unit = static_cast<uint16_t>(unit | pixels[static_cast<size_t>(y) * width + x] << (cx % 2 ? 8 : 0));
    }
  }
  std::vector<uint8_t> flagA((columns * height + 7) / 8, 0), flagB, data;
  // Holds each column's flag from the line above and is not cleared between lines, since flag B
  // stores only the difference from it.
  std::vector<uint8_t> flagLine(columns, 0);
  int bit = 0;
  for (int y = 0; y < height; ++y) {
    for (int col = 0; col < columns; ++col, ++bit) {
      uint8_t flag = 0;
      for (int half = 0; half < 2; ++half) {
        const size_t at = static_cast<size_t>(y) * unitsPerLine + 2 * col + half;
        // The first line has no line above it, so all its units are literal.
        const bool copy = y > 0 && units[at] == units[at - unitsPerLine];
        if (copy) {
          flag = static_cast<uint8_t>(flag | (half == 0 ? 0x40 : 0x04));
        } else {
          data.push_back(static_cast<uint8_t>(units[at]));
          data.push_back(static_cast<uint8_t>(units[at] >> 8));
        }
      }
      // Flag A has one bit per column, highest bit first, set when the flag differs from the line
      // above; only then does flag B get a byte, the XOR of the two. A flag going from 44h to 40h
      // stores 04h.
      if (flag != flagLine[col]) {
        flagA[bit / 8] = static_cast<uint8_t>(flagA[bit / 8] | 0x80 >> (bit % 8));
        flagB.push_back(flag ^ flagLine[col]);
        flagLine[col] = flag;
      }
    }
  }
  // A picture of one line changes no flag, so without this the area would have no bytes at all.
  if (flagB.empty()) flagB.push_back(0);
  // The signature, a comment, and the header's first four bytes (mode 0x80: 256 colours).
  std::vector<uint8_t> out = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'T', 'E', 'S', 'T', 0x1A, 0, 0, 0, 0x80};
  // Offsets count from the first byte after 1Ah: 4 bytes, 4 coordinates of 2 and 5 fields of 4
  // make the 32, and 256 colours of 3 bytes the 768.
  const uint32_t flagAOffset = 32 + 768;
  const uint32_t flagBOffset = flagAOffset + static_cast<uint32_t>(flagA.size());
  const uint32_t pixelOffset = flagBOffset + static_cast<uint32_t>(flagB.size());
  for (uint32_t field : {uint32_t{x0}, uint32_t{y0}, static_cast<uint32_t>(x1), static_cast<uint32_t>(y0 + height - 1)}) {
    PutLittle(out, field, 2);
  }
  for (uint32_t field : {flagAOffset, flagBOffset, static_cast<uint32_t>(flagB.size()), pixelOffset,
                         static_cast<uint32_t>(data.size())}) {
    PutLittle(out, field, 4);
  }
  for (int i = 0; i < 256; ++i) {
    // The file keeps green first, then red, then blue.
    out.insert(out.end(), {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2)});
  }
  for (const std::vector<uint8_t>* area : {&flagA, &flagB, &data}) out.insert(out.end(), area->begin(), area->end());
  return out;
}

codec::MagFile Parse(const std::vector<uint8_t>& bytes) {
  codec::MagFile file;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a failure the caller still gets the file and goes on.
  EXPECT_TRUE(codec::ParseMagFile(bytes, &file, &error)) << error;
  return file;
}

codec::EncodeInput InputOf(const mag_fixture::Picture& picture) {
  codec::EncodeInput input;
  input.width = picture.width;
  input.height = picture.height;
  input.pixels = picture.pixels;
  for (int i = 0; i < 16; ++i) {
    // The fixture's palette is in the file's order, green first; the encoder's entries start with
    // red.
    input.palette[i] = {picture.palette[3 * i + 1], picture.palette[3 * i], picture.palette[3 * i + 2]};
  }
  input.x0 = picture.x0;
  input.y0 = picture.y0;
  input.lines200 = picture.screenMode & 1;
  input.text = picture.comment;
  return input;
}

// Two lines alternating down the picture, each of 4-pixel blocks of colour
// 0 or 1 chosen at random: a unit always equals the one two lines up, and
// on each line a different half of the units equals its left neighbour.
mag_fixture::Picture AlternatingLines(int width, int height) {
  mag_fixture::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The multiplier scatters the block number, so one bit of the product looks random yet is
      // the same in every run. Only y % 2 enters, which makes lines two apart equal.
      uint32_t h = static_cast<uint32_t>((x / 4) * 2 + y % 2) * 2654435761u;
      picture.pixels.push_back(static_cast<uint8_t>((h >> 15) & 1));
    }
  }
  return picture;
}

std::vector<NamedPicture> EncoderPictures() {
  auto at = [](mag_fixture::Picture picture, uint16_t x0, uint16_t y0, uint8_t mode = 0) {
    picture.x0 = x0;
    picture.y0 = y0;
    picture.screenMode = mode;
    return picture;
  };
  // The single pixel at (639, 399) is the last one of a 640 x 400 screen.
  return {
      {"gradient", mag_fixture::Gradient(64, 16)},
      {"one colour", mag_fixture::Filled(640, 400, 9)},
      {"16 colours of noise", mag_fixture::Noise(640, 400, 3)},
      {"x0 not on 8 pixels", at(mag_fixture::Gradient(37, 21), 13, 7)},
      {"1 pixel", at(mag_fixture::Filled(1, 1, 5), 639, 399)},
      {"200 lines", at(Stripes(640, 200), 0, 0, 1)},
      {"stripes", Stripes(203, 77)},
      {"alternating lines", AlternatingLines(320, 100)},
  };
}

}  // namespace codec_test
