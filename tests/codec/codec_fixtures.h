// Fixtures the codec's, the tool's and the desktop's tests share: 256-colour
// MAG files, which the shared fixture builder (16 colours only) does not
// make, reading MAG bytes, and the pictures the encoder is tried on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder.h"
#include "mag_contents.h"
#include "mag_fixture.h"

namespace codec_test {

// A 256-colour MAG file of width x height pixel bytes at (x0, y0): a unit
// equal to the one a line up is copied (nibble 4), every other is literal.
// The palette entry i is red i, green 255 - i, blue i / 2.
std::vector<uint8_t> Make256(int width, int height, const std::vector<uint8_t>& pixels, uint16_t x0 = 0,
                             uint16_t y0 = 0);

// The bytes parsed; fails the test when they are not a MAG file.
codec::MagFile Parse(const std::vector<uint8_t>& bytes);

// The encoder's input for a fixture picture.
codec::EncodeInput InputOf(const mag_fixture::Picture& picture);

// Two lines alternating down the picture, each of 4-pixel blocks of colour
// 0 or 1 chosen at random.
mag_fixture::Picture AlternatingLines(int width, int height);

struct NamedPicture {
  const char* name;
  mag_fixture::Picture picture;
};

// Pictures of every shape the encoder meets: tiny, full screen, off the
// 8-pixel grid, 200-line, noise, and repeats at every copy distance.
std::vector<NamedPicture> EncoderPictures();

}  // namespace codec_test
