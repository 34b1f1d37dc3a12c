// 256-colour MAG pictures. The flag and copy machinery is that of the
// 16-colour files, but a pixel is a whole byte: a 2-byte unit holds 2 pixels
// and a column, one flag byte, 4. The viewer refuses these files, so there
// is no viewer behaviour to follow; this decoder keeps the picture's own
// line width as its line stride, so a copy reaching left of a line's start
// takes the units at the end of the line above, and one reaching above the
// picture reads colour 0.
#include <algorithm>
#include <cstring>

#include "decode.h"
#include "mag_decoder.h"

namespace codec {

namespace {

constexpr int kRingLines = 16;

// A unit's pixels as stored: the first byte is the left pixel.
uint16_t LiteralUnit(const MagFile& file, const Span& pixels, uint64_t* position) {
  uint8_t unit[2] = {0, 0};
  for (uint8_t& pixel : unit) {
    if (*position < pixels.length) pixel = file.bytes[pixels.start + *position];
    ++*position;
  }
  return static_cast<uint16_t>(unit[0] | unit[1] << 8);
}

// Distance back in units for a nibble, with the line stride of this picture.
uint64_t CopyDistance(unsigned nibble, uint64_t unitsPerLine) {
  const uint16_t distance = CopyDistanceTable[nibble];
  return (distance & 0xFF) + (distance >> 8) * unitsPerLine;
}

void PlaceOnScreen(const MagFile& file, DecodedPicture* picture) {
  picture->screen.assign(kScreenWidth * kScreenLines, 0);
  const int x0 = file.header.x0, y0 = file.header.y0;
  const int visibleWidth = std::min(picture->width, kScreenWidth - x0);
  const int visibleLines = std::min(picture->height, kScreenLines - y0);
  for (int y = 0; y < visibleLines; ++y) {
    std::memcpy(picture->screen.data() + static_cast<size_t>(y0 + y) * kScreenWidth + x0,
                picture->pixels.data() + static_cast<size_t>(y) * picture->width, std::max(visibleWidth, 0));
  }
}

}  // namespace

bool Decode256(const MagFile& file, bool withScreen, DecodedPicture* picture, std::string* error) {
  if (std::string problem = GeometryProblem(file); !problem.empty()) {
    *error = std::move(problem);
    return false;
  }
  const Geometry shape = GeometryOfFile(file);
  const DataAreas areas = AreasOf(file);
  if (!areas.inOrder) {
    *error = "the header's area offsets are out of order";
    return false;
  }
  const uint64_t columns = shape.columns;
  const uint64_t unitsPerLine = 2 * columns;
  const uint64_t ringUnits = kRingLines * unitsPerLine;
  std::vector<uint16_t> ring(ringUnits, 0);
  std::vector<uint8_t> flagLine(columns, 0);
  const int left = file.header.x0 & 3;
  picture->width = shape.width;
  picture->height = shape.lines;
  picture->pixels.assign(static_cast<size_t>(shape.width) * shape.lines, 0);

  uint64_t bitA = 0, positionB = 0, positionPixels = 0;
  std::vector<uint8_t> linePixels(2 * unitsPerLine);
  for (uint64_t line = 0; line < static_cast<uint64_t>(shape.lines); ++line) {
    const uint64_t lineBase = (line % kRingLines) * unitsPerLine;
    for (uint64_t col = 0; col < columns; ++col, ++bitA) {
      const uint64_t byteA = bitA / 8;
      const bool changed = byteA < areas.flagA.length && (file.bytes[areas.flagA.start + byteA] & (0x80 >> (bitA % 8)));
      if (changed) {
        if (positionB < areas.flagB.length) flagLine[col] ^= file.bytes[areas.flagB.start + positionB];
        ++positionB;
      }
      for (int half = 0; half < 2; ++half) {
        const unsigned nibble = half == 0 ? flagLine[col] >> 4 : flagLine[col] & 15;
        const uint64_t index = lineBase + 2 * col + half;
        // The ring is read before the store, as in the 16-colour decoder, so
        // a 16-line copy finds the unit still in its slot; units above the
        // picture are the ring's initial zeros.
        ring[index] = nibble == 0 ? LiteralUnit(file, areas.pixels, &positionPixels)
                                  : ring[(index + ringUnits - CopyDistance(nibble, unitsPerLine)) % ringUnits];
        linePixels[2 * (2 * col + half)] = static_cast<uint8_t>(ring[index]);
        linePixels[2 * (2 * col + half) + 1] = static_cast<uint8_t>(ring[index] >> 8);
      }
    }
    std::memcpy(picture->pixels.data() + line * shape.width, linePixels.data() + left, shape.width);
  }
  picture->lines200 = file.Lines200();
  picture->colours256 = true;
  picture->palette = file.palette;
  if (withScreen) PlaceOnScreen(file, picture);
  return true;
}

}  // namespace codec
