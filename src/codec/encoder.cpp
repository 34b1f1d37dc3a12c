#include "encoder.h"

#include <bit>
#include <cstring>
#include <limits>

#include "mag_decoder.h"

namespace codec {

namespace {

constexpr int kFlagValues = 256;
constexpr int32_t kUnreachable = std::numeric_limits<int32_t>::max() / 2;

// The picture as units of 4 pixels on whole 8-pixel columns, each unit the
// two pixel-data bytes it is stored as (first byte in the high half). Pixels
// of partly covered columns outside the picture are colour 0.
struct UnitGrid {
  int columns = 0;
  int lines = 0;
  std::vector<uint16_t> units;  // lines x 2 * columns

  uint16_t At(int line, int unit) const { return units[static_cast<size_t>(line) * 2 * columns + unit]; }
};

UnitGrid BuildUnits(const EncodeInput& input) {
  UnitGrid grid;
  const int left = input.x0 & 7;
  const int x1 = input.x0 + input.width - 1;
  grid.columns = (x1 >> 3) - (input.x0 >> 3) + 1;
  grid.lines = input.height;
  const int canvasWidth = 8 * grid.columns;
  std::vector<uint8_t> canvas(static_cast<size_t>(canvasWidth) * grid.lines, 0);
  for (int y = 0; y < input.height; ++y) {
    std::memcpy(&canvas[static_cast<size_t>(y) * canvasWidth + left],
                &input.pixels[static_cast<size_t>(y) * input.width], input.width);
  }
  grid.units.resize(canvas.size() / 4);
  for (size_t i = 0; i < grid.units.size(); ++i) {
    const uint8_t* p = &canvas[4 * i];
    grid.units[i] = static_cast<uint16_t>(p[0] << 12 | p[1] << 8 | p[2] << 4 | p[3]);
  }
  return grid;
}

// Bit n set: flag nibble n gives this unit's pixels. Literal (0) always
// does; a copy only from a source inside the picture, so the file decodes
// the same whatever a reader holds above or left of it.
uint16_t Candidates(const UnitGrid& grid, int line, int unit) {
  uint16_t mask = 1;
  const uint16_t value = grid.At(line, unit);
  for (int nibble = 1; nibble < 16; ++nibble) {
    const int dx = CopyDistanceTable[nibble] & 0xFF;
    const int dy = CopyDistanceTable[nibble] >> 8;
    if (unit >= dx && line >= dy && grid.At(line - dy, unit - dx) == value) mask |= 1u << nibble;
  }
  return mask;
}

int LiteralBytes(int flag) { return ((flag >> 4) == 0 ? 2 : 0) + ((flag & 15) == 0 ? 2 : 0); }

// The cheapest flag byte for each line of one column: cost = pixel data of
// the literal nibbles + one flag B byte on every line whose flag differs
// from the line above. The flag line starts at 0 above the first line.
std::vector<uint8_t> ChooseColumnFlags(const UnitGrid& grid, int column) {
  const int lines = grid.lines;
  std::vector<int32_t> previous(kFlagValues, kUnreachable), current(kFlagValues);
  previous[0] = 0;
  int previousBest = 0;
  // keptFlag[line][f]: the cheapest way to f on this line kept the line
  // above's flag; otherwise it came from bestFlag of the line above.
  std::vector<std::array<bool, kFlagValues>> keptFlag(lines);
  std::vector<uint8_t> bestFlag(lines);
  for (int line = 0; line < lines; ++line) {
    const uint16_t left = Candidates(grid, line, 2 * column);
    const uint16_t right = Candidates(grid, line, 2 * column + 1);
    std::fill(current.begin(), current.end(), kUnreachable);
    const int32_t changeCost = previous[previousBest] + 1;
    int best = -1;
    for (uint16_t highs = left; highs; highs &= highs - 1) {
      const int high = std::countr_zero(highs);
      for (uint16_t lows = right; lows; lows &= lows - 1) {
        const int flag = high << 4 | std::countr_zero(lows);
        const bool keep = previous[flag] <= changeCost;
        keptFlag[line][flag] = keep;
        current[flag] = LiteralBytes(flag) + (keep ? previous[flag] : changeCost);
        if (best < 0 || current[flag] < current[best]) best = flag;
      }
    }
    bestFlag[line] = static_cast<uint8_t>(best);
    previousBest = best;
    std::swap(previous, current);
  }
  std::vector<uint8_t> flags(lines);
  int flag = bestFlag[lines - 1];
  for (int line = lines - 1; line >= 0; --line) {
    flags[line] = static_cast<uint8_t>(flag);
    if (line > 0 && !keptFlag[line][flag]) flag = bestFlag[line - 1];
  }
  return flags;
}

void PutLittle16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void PutLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Areas {
  std::vector<uint8_t> flagA, flagB, pixels;
};

Areas BuildAreas(const UnitGrid& grid, const std::vector<std::vector<uint8_t>>& columnFlags) {
  Areas areas;
  const uint64_t bits = static_cast<uint64_t>(grid.columns) * grid.lines;
  areas.flagA.assign((bits + 7) / 8, 0);
  std::vector<uint8_t> flagLine(grid.columns, 0);
  uint64_t bit = 0;
  for (int line = 0; line < grid.lines; ++line) {
    for (int col = 0; col < grid.columns; ++col, ++bit) {
      const uint8_t flag = columnFlags[col][line];
      if (flag != flagLine[col]) {
        areas.flagA[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
        areas.flagB.push_back(flag ^ flagLine[col]);
        flagLine[col] = flag;
      }
      for (int half = 0; half < 2; ++half) {
        const int nibble = half == 0 ? flag >> 4 : flag & 15;
        if (nibble != 0) continue;
        const uint16_t unit = grid.At(line, 2 * col + half);
        areas.pixels.push_back(static_cast<uint8_t>(unit >> 8));
        areas.pixels.push_back(static_cast<uint8_t>(unit));
      }
    }
  }
  // With no flag ever changing flag B stays empty: an area of length 0,
  // which the viewer takes as it is.
  return areas;
}

}  // namespace

std::vector<uint8_t> EncodeMag(const EncodeInput& input, EncodedSizes* sizes) {
  const UnitGrid grid = BuildUnits(input);
  std::vector<std::vector<uint8_t>> columnFlags(grid.columns);
  for (int col = 0; col < grid.columns; ++col) columnFlags[col] = ChooseColumnFlags(grid, col);
  const Areas areas = BuildAreas(grid, columnFlags);
  if (sizes) *sizes = {areas.flagA.size(), areas.flagB.size(), areas.pixels.size()};

  const size_t header = format::kMagSignature.size() + input.text.size() + 1;
  const size_t body = header + sizeof(MagHeader) + 48;
  std::vector<uint8_t> out(body + areas.flagA.size() + areas.flagB.size() + areas.pixels.size(), 0);
  std::memcpy(out.data(), format::kMagSignature.data(), format::kMagSignature.size());
  std::memcpy(out.data() + format::kMagSignature.size(), input.text.data(), input.text.size());
  out[header - 1] = kCommentEnd;
  out[header + 3] = input.lines200 ? kMode200Lines : 0;
  PutLittle16(out, header + 4, input.x0);
  PutLittle16(out, header + 6, input.y0);
  PutLittle16(out, header + 8, static_cast<uint16_t>(input.x0 + input.width - 1));
  PutLittle16(out, header + 10, static_cast<uint16_t>(input.y0 + input.height - 1));
  const uint32_t flagAOffset = sizeof(MagHeader) + 48;
  const uint32_t flagBOffset = flagAOffset + static_cast<uint32_t>(areas.flagA.size());
  const uint32_t pixelOffset = flagBOffset + static_cast<uint32_t>(areas.flagB.size());
  PutLittle32(out, header + 12, flagAOffset);
  PutLittle32(out, header + 16, flagBOffset);
  PutLittle32(out, header + 20, static_cast<uint32_t>(areas.flagB.size()));
  PutLittle32(out, header + 24, pixelOffset);
  PutLittle32(out, header + 28, static_cast<uint32_t>(areas.pixels.size()));
  for (int i = 0; i < 16; ++i) {
    // Stored green, red, blue.
    out[header + 32 + 3 * i] = input.palette[i].g;
    out[header + 32 + 3 * i + 1] = input.palette[i].r;
    out[header + 32 + 3 * i + 2] = input.palette[i].b;
  }
  uint8_t* at = out.data() + body;
  for (const std::vector<uint8_t>* area : {&areas.flagA, &areas.flagB, &areas.pixels}) {
    if (area->empty()) continue;  // an empty vector's data() may be null, which memcpy must not get
    std::memcpy(at, area->data(), area->size());
    at += area->size();
  }
  return out;
}

}  // namespace codec
