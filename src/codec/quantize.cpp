/*
 * Chooses up to 16 colours for a picture and maps its pixels onto them. The picture's colours are
 * counted into one list of entries, and each box of the median cut is a range of that list, so
 * splitting a box reorders entries only within its own range. The boxes must be averaged against
 * that same reordered list. The averages, sorted and without repeats, become the palette the
 * dithering picks from.
 */
#include "quantize.h"

#include <algorithm>
#include <numeric>

namespace codec {

namespace {

struct Entry {
  Rgb colour;
  uint32_t count;
};

// Red takes the highest byte, so sorting these numbers orders colours by red, then green, then
// blue: {1, 2, 3} gives 0x010203.
uint32_t Packed(Rgb c) { return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b; }
int Channel(Rgb c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; }

// Sorting puts equal colours side by side, so comparing each value with the last entry is enough
// to count it, and no colour gets two entries.
std::vector<Entry> Histogram(const std::vector<Rgb>& pixels) {
  std::vector<uint32_t> packed(pixels.size());
  std::transform(pixels.begin(), pixels.end(), packed.begin(), Packed);
  std::sort(packed.begin(), packed.end());
  std::vector<Entry> entries;
  for (uint32_t value : packed) {
    if (!entries.empty() && Packed(entries.back().colour) == value) {
      ++entries.back().count;
    } else {
      entries.push_back({{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value)},
                         1});
    }
  }
  return entries;
}

struct Box {
  size_t begin, end;  // a range of the histogram's entries
  uint64_t pixels;
  int axis;   // the channel with the widest range
  int range;  // that range
};

// A tie between channels goes to the earlier one, as only a strictly wider range replaces it. A
// box of one colour keeps range 0.
Box MakeBox(const std::vector<Entry>& entries, size_t begin, size_t end) {
  Box box{begin, end, 0, 0, 0};
  int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
  for (size_t i = begin; i < end; ++i) {
    box.pixels += entries[i].count;
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min(low[axis], Channel(entries[i].colour, axis));
      high[axis] = std::max(high[axis], Channel(entries[i].colour, axis));
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (high[axis] - low[axis] > box.range) {
      box.range = high[axis] - low[axis];
      box.axis = axis;
    }
  }
  return box;
}

// Splits the box with the most pixels times colour spread at the weighted
// median of its widest channel, until there are 16 boxes or none can split.
std::vector<Box> MedianCut(std::vector<Entry>& entries) {
  std::vector<Box> boxes = {MakeBox(entries, 0, entries.size())};
  while (boxes.size() < 16) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      return a.pixels * a.range < b.pixels * b.range;
    });
    // A score of 0 at the top means each box is down to one colour, so a picture of few colours
    // ends with fewer than 16 boxes.
    if (widest->range == 0) break;
    // A copy, because the box's old end is still needed after its place in the list is overwritten
    // with the left half.
    const Box box = *widest;
    std::stable_sort(entries.begin() + box.begin, entries.begin() + box.end, [&box](const Entry& a, const Entry& b) {
      return Channel(a.colour, box.axis) < Channel(b.colour, box.axis);
    });
    uint64_t seen = 0;
    size_t split = box.begin + 1;
    // Stopping one entry short of the end leaves both halves with at least one entry. Counts 5, 1,
    // 1, 1 split after the first, as 2 * 5 >= 8; counts 1, 1, 6 never reach half within the loop
    // and split before the last.
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      seen += entries[i].count;
      split = i + 1;
      if (2 * seen >= box.pixels) break;
    }
    *widest = MakeBox(entries, box.begin, split);
    boxes.push_back(MakeBox(entries, split, box.end));
  }
  return boxes;
}

// The box's mean colour on the display's levels 0-15, scaled by 17.
Rgb MeanOnLevels(const std::vector<Entry>& entries, const Box& box) {
  uint64_t sum[3] = {0, 0, 0};
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int axis = 0; axis < 3; ++axis) sum[axis] += uint64_t{entries[i].count} * Channel(entries[i].colour, axis);
  }
  auto level = [&box](uint64_t total) {
    const double mean = static_cast<double>(total) / static_cast<double>(box.pixels);
    // Rounds to the nearest level: a mean of 100 gives 5.88 + 0.5, cut to 6, so 102; 255 gives 15
    // and stays 255.
    return static_cast<uint8_t>(static_cast<int>(mean / 17.0 + 0.5) * 17);
  };
  return {level(sum[0]), level(sum[1]), level(sum[2])};
}

// Of equally near colours the lowest number wins; -1 marks that none has been measured yet.
int Nearest(const std::array<Rgb, 16>& palette, int colours, int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < colours; ++i) {
    const long dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    // Green weighs most and blue least, roughly as the eye sees them.
    const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// Floyd-Steinberg over serpentine rows; errors are carried in 1/16 units.
std::vector<uint8_t> Dither(const std::vector<Rgb>& pixels, int width, int height, const std::array<Rgb, 16>& palette,
                            int colours) {
  std::vector<uint8_t> out(pixels.size());
  std::vector<int> error(3 * static_cast<size_t>(width + 2) * 2, 0);
  // Two rows take turns by the parity of y. Each has a spare cell at either end, so x may be -1 or
  // width and the edge pixels need no special case.
  auto errorAt = [&](int row, int x) { return &error[3 * (static_cast<size_t>(row & 1) * (width + 2) + x + 1)]; };
  for (int y = 0; y < height; ++y) {
    std::fill_n(errorAt(y + 1, -1), 3 * (width + 2), 0);  // the row two up, used up
    const bool leftToRight = y % 2 == 0;
    const int step = leftToRight ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = leftToRight ? i : width - 1 - i;
      const Rgb source = pixels[static_cast<size_t>(y) * width + x];
      const int* carried = errorAt(y, x);
      const int wanted[3] = {std::clamp(source.r + carried[0] / 16, 0, 255),
                             std::clamp(source.g + carried[1] / 16, 0, 255),
                             std::clamp(source.b + carried[2] / 16, 0, 255)};
      const int chosen = Nearest(palette, colours, wanted[0], wanted[1], wanted[2]);
      out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(chosen);
      for (int axis = 0; axis < 3; ++axis) {
        // Taken from the clamped value, so the error passed on stays within 255 either way. The
        // shares 7, 3, 5 and 1 add up to 16: a residue of 10 hands out 70, 30, 50 and 10, which is
        // 160 sixteenths.
        const int residue = wanted[axis] - Channel(palette[chosen], axis);
        errorAt(y, x + step)[axis] += residue * 7;
        errorAt(y + 1, x - step)[axis] += residue * 3;
        errorAt(y + 1, x)[axis] += residue * 5;
        errorAt(y + 1, x + step)[axis] += residue * 1;
      }
    }
  }
  return out;
}

}  // namespace

Quantized QuantizeTo16(const std::vector<Rgb>& pixels, int width, int height) {
  std::vector<Entry> entries = Histogram(pixels);
  const std::vector<Box> boxes = MedianCut(entries);
  std::vector<Rgb> chosen;
  for (const Box& box : boxes) chosen.push_back(MeanOnLevels(entries, box));
  // Ascending order puts black, where there is one, at colour 0, the colour
  // of the screen around the picture.
  std::sort(chosen.begin(), chosen.end(), [](Rgb a, Rgb b) { return Packed(a) < Packed(b); });
  // Different boxes can round to the same colour, as means of 100 and 104 both give 102. Removing
  // repeats this way relies on the sort above.
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  Quantized result;
  result.colours = static_cast<int>(chosen.size());
  std::copy(chosen.begin(), chosen.end(), result.palette.begin());
  result.pixels = Dither(pixels, width, height, result.palette, result.colours);
  return result;
}

}  // namespace codec
