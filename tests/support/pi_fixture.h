// Builds Pi pictures for tests, written from the format's description: an
// encoder that simulates the decoder and so knows each picture's truth, and
// counts the codes it used, so a test can show it used every one of them.
//
//   pi_fixture::Picture picture = pi_fixture::Stripes(17, 9, 4);
//   std::vector<uint8_t> pi = pi_fixture::EncodePi(picture);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pi_fixture {

struct Rgb {
  uint8_t r, g, b;
};

struct Picture {
  int width = 0;
  int height = 0;
  int bits = 4;                 // 4 or 8 bits a pixel
  std::vector<uint8_t> pixels;  // colour numbers, row by row
  std::vector<Rgb> palette;     // 2^bits entries; none stored when empty
  std::string comment = "TEST";
  bool commentEnd = true;  // the 1Ah after the comment
  std::string machine = "PC98";
  uint8_t aspectN = 1, aspectM = 1;
  std::vector<uint8_t> extension;
};

// How often the encoder used each code.
struct Codes {
  int positions[5] = {};  // copies from each of the five positions
  int literalChains = 0;  // a position code repeated: literal pairs follow
  int chainedPairs = 0;   // literal pairs behind a 1 bit in such a chain
  uint32_t longestCopy = 0;  // in pairs
  int firstLeftOfFour = 0;   // copies from 4 to the left (the two last pixels differ)
};

// The file, its stream ending on the last code's bits (padded to a byte).
std::vector<uint8_t> EncodePi(const Picture& picture, Codes* codes = nullptr);

// A palette of 2^bits distinct colours: entry i red 17 * (i & 15), green i,
// blue 255 - i.
std::vector<Rgb> TestPalette(int bits);

// Pictures that call for each code: flat areas (long copies from the left),
// alternating pairs (4 to the left), repeated rows (a line up, two lines
// up), diagonals (up and left, up and right), and noise (literal chains).
Picture Mixed(int width, int height, int bits);
Picture Noise(int width, int height, int bits, uint32_t seed);
Picture Flat(int width, int height, int bits, uint8_t colour);

}  // namespace pi_fixture
