// Draws the bundled sample pictures as palette PNGs and writes their
// companion documents in Shift-JIS, into the directory given:
//   draw_samples OUTDIR
// scripts/make-samples encodes the pictures with `mag frompng`. Everything
// here is integer arithmetic and a fixed pseudo-random sequence, so every
// machine draws the same bytes and the committed samples can be checked.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "png_file.h"
#include "sjis.h"

namespace {

using codec::Rgb;

// A colour from the display's 4-bit levels.
constexpr Rgb Level(int r, int g, int b) {
  // Factor 17 spreads 0-15 over the whole byte: 0 stays 0, 8 gives 136 and 15 gives 255. Levels
  // above 15 would wrap in the cast.
  return {static_cast<uint8_t>(r * 17), static_cast<uint8_t>(g * 17), static_cast<uint8_t>(b * 17)};
}

// A picture held as palette numbers, one byte a pixel, row after row. The drawing functions paint
// from back to front: what is set later replaces what was there, so the order of their calls is
// part of the picture.
struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;

  // Every pixel starts as colour 0, so whatever is never painted shows the first palette entry.
  Canvas(int w, int h, std::vector<Rgb> colours) : width(w), height(h), pixels(w * h, 0), palette(std::move(colours)) {}

  // Points off the canvas are dropped. Fill, Disc and Ring all draw through here, so shapes may
  // hang over an edge, as the last building of NightCity can.
  void Set(int x, int y, int colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[y * width + x] = static_cast<uint8_t>(colour);
  }
  // Unlike Set this checks nothing; the caller must keep x and y on the canvas.
  int At(int x, int y) const { return pixels[y * width + x]; }
  void Fill(int x0, int y0, int x1, int y1, int colour) {  // x1, y1 exclusive
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) Set(x, y, colour);
    }
  }
  void Disc(int cx, int cy, int radius, int colour) {
    for (int y = -radius; y <= radius; ++y) {
      for (int x = -radius; x <= radius; ++x) {
        if (x * x + y * y <= radius * radius) Set(cx + x, cy + y, colour);
      }
    }
  }
  // Both radii belong to the ring. Comparing squares avoids a square root and keeps the arithmetic
  // in integers.
  void Ring(int cx, int cy, int inner, int outer, int colour) {
    for (int y = -outer; y <= outer; ++y) {
      for (int x = -outer; x <= outer; ++x) {
        const int d = x * x + y * y;
        if (d <= outer * outer && d >= inner * inner) Set(cx + x, cy + y, colour);
      }
    }
  }
};

// 4 x 4 ordered dither: level 0-16 of the way from colour a to colour b.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// The matrix holds each threshold 0-15 once, so in every 4 x 4 cell exactly level pixels become b:
// none at 0, 6 at level 6, all at 16. A pixel that is b at one level stays b at each higher one.
int Dither(int x, int y, int level, int a, int b) { return kBayer[y & 3][x & 3] < level ? b : a; }

// A fixed pseudo-random sequence (xorshift32).
struct Random {
  // Must not start at 0: the shifts and XORs turn 0 into 0 again, and the sequence would never
  // leave it.
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  // Gives 0 to n - 1; n must be positive, since 0 would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// A ridge line by midpoint displacement: heights for x = 0..width-1.
std::vector<int> Ridge(int width, int base, int roughness, uint32_t seed) {
  Random random{seed};
  // A power of two lets the step halve evenly down to 1. A width of 640 works on 1024.
  int size = 1;
  while (size < width) size *= 2;
  // One point more than size, because the last segment reads h[x + step] at index size. Both end
  // points keep the base height.
  std::vector<int> h(size + 1, base);
  // Each pass sets the midpoints between points that earlier passes have fixed, with less
  // displacement each time: a roughness of 70 goes 70, 42, 25, 15, 9, 5, 3, 1, 0.
  for (int step = size, spread = roughness; step > 1; step /= 2, spread = spread * 3 / 5) {
    for (int x = 0; x < size; x += step) {
      const int mid = x + step / 2;
      // The offset runs from -spread to spread. At spread 0 the midpoint is the plain average and
      // no random number is used up.
      h[mid] = (h[x] + h[x + step]) / 2 + (spread > 0 ? random.Below(2 * spread + 1) - spread : 0);
    }
  }
  // Only the left part is kept, so the right end of the ridge need not return to the base height.
  h.resize(width);
  return h;
}

// An integer sine of a phase 0-255 for one turn, from -64 to 64.
int Wave(int phase) {
  // The mask makes the wave repeat every 256 steps, so callers may pass phases beyond one turn.
  const int p = phase & 255;
  const int half = p & 127;
  // A parabola stands in for the half turn: 0 at both ends, 48 at half = 32 and the peak of 64 at
  // half = 64.
  const int value = 4 * half * (128 - half) * 64 / (128 * 128);
  return p < 128 ? value : -value;
}

// The PC-98's usual 16 colours: numbers 1-7 the digital colours at half
// level, 9-15 at full, 8 grey.
Canvas TestCard() {
  std::vector<Rgb> colours;
  for (int n = 0; n < 16; ++n) {
    const int level = n == 8 ? 4 : (n < 8 ? 7 : 15);
    // Bit 1 switches red, bit 2 green and bit 0 blue. Number 6 is thus red and green at level 7, a
    // dark yellow.
    colours.push_back(n == 8 ? Level(8, 8, 8) : Level(n & 2 ? level : 0, n & 4 ? level : 0, n & 1 ? level : 0));
  }
  // The bits alone would give level 7, darker than colour 8. At 10 the greys 0, 8, 7, 15 rise in
  // brightness, as the ramp below needs.
  colours[7] = Level(10, 10, 10);
  Canvas c(640, 400, colours);
  c.Fill(0, 0, 640, 400, 8);
  for (int x = 0; x < 640; x += 40) c.Fill(x, 0, x + 1, 400, 7);
  for (int y = 0; y < 400; y += 40) c.Fill(0, y, 640, y + 1, 7);
  // Grey ramp: black to white through the three greys, dithered.
  const int greys[4] = {0, 8, 7, 15};
  for (int y = 60; y < 100; ++y) {
    for (int x = 40; x < 600; ++x) {
      // At x = 320, t is 24: segment 1 at level 8, half colour 8 and half colour 7. Since t ends
      // at 47, the index t / 16 + 1 stays within greys.
      const int t = (x - 40) * 48 / 560;  // 0..47: three steps of 16
      c.Set(x, y, Dither(x, y, t % 16, greys[t / 16], greys[t / 16 + 1]));
    }
  }
  for (int bar = 0; bar < 16; ++bar) c.Fill(bar * 40, 140, bar * 40 + 40, 260, bar);
  // Resolution wedges: black and white line pairs 1 to 4 pixels wide.
  for (int group = 0; group < 4; ++group) {
    const int w = group + 1;
    for (int x = 40 + group * 140; x < 40 + group * 140 + 120; ++x) {
      // Stripes are counted from the canvas edge, not from the start of the group, so a group's
      // first stripe can be narrower. The 3-pixel group starts at 320, two pixels into a stripe,
      // and shows one pixel of it.
      c.Fill(x, 300, x + 1, 340, ((x / w) & 1) ? 15 : 0);
    }
  }
  // The circle and the cross come after the ramp and the bars so that they lie over them.
  c.Ring(320, 200, 186, 189, 15);
  c.Fill(318, 100, 322, 300, 15);
  c.Fill(220, 198, 420, 202, 15);
  // Corner checkerboards of single pixels.
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const int colour = ((x + y) & 1) ? 15 : 0;
      c.Set(8 + x, 8 + y, colour);
      c.Set(608 + x, 8 + y, colour);
      c.Set(8 + x, 368 + y, colour);
      c.Set(608 + x, 368 + y, colour);
    }
  }
  return c;
}

// Paints from far to near: sky, glow and sun, far ridge, near hills, water, reflection, trees.
// Each layer covers the lower edge of the one behind it.
Canvas Landscape() {
  // The order must match the palette below, and the LANDSCAP document lists these same numbers by
  // use.
  enum { kBlack, kSky1, kSky2, kSky3, kSky4, kSun, kGlow, kFar, kFar2, kHill1, kHill2, kHill3, kSea1, kSea2, kWhite,
         kTrunk };
  Canvas c(640, 400,
           {Level(0, 0, 0), Level(2, 4, 11), Level(4, 7, 13), Level(8, 10, 15), Level(13, 12, 13), Level(15, 14, 6),
            Level(15, 10, 5), Level(6, 6, 10), Level(4, 4, 8), Level(3, 9, 3), Level(2, 7, 2), Level(1, 4, 1),
            Level(2, 5, 10), Level(1, 3, 8), Level(15, 15, 15), Level(6, 3, 1)});
  const int sky[4] = {kSky1, kSky2, kSky3, kSky4};
  for (int y = 0; y < 260; ++y) {
    // Three blends of 16 levels between four sky colours; t ends at 47, so sky[t / 16 + 1] stays
    // in range.
    const int t = y * 48 / 260;
    for (int x = 0; x < 640; ++x) c.Set(x, y, Dither(x, y, t % 16, sky[t / 16], sky[t / 16 + 1]));
  }
  // Discs shrink from radius 64 to 41 while the level rises from 0 to 15, so the glow thickens
  // towards the sun. Dither serves as a yes or no here, leaving the sky visible between the glow
  // pixels.
  for (int r = 64; r > 40; --r) {
    for (int y = -r; y <= r; ++y) {
      for (int x = -r; x <= r; ++x) {
        if (x * x + y * y <= r * r && Dither(470 + x, 120 + y, (64 - r) * 16 / 24, 0, 1)) c.Set(470 + x, 120 + y, kGlow);
      }
    }
  }
  c.Disc(470, 120, 40, kSun);
  const std::vector<int> far = Ridge(640, 190, 70, 0x5EED1234u);
  const std::vector<int> near = Ridge(640, 250, 40, 0xC0FFEE01u);
  for (int x = 0; x < 640; ++x) {
    // Ridge values are screen rows, so smaller means higher. The shade moves one level every 4
    // rows and is fully kFar2 from 64 rows below the ridge.
    for (int y = far[x]; y < 280; ++y) c.Set(x, y, Dither(x, y, std::min(16, (y - far[x]) / 4), kFar, kFar2));
    for (int y = near[x]; y < 300; ++y) {
      const int depth = (y - near[x]) / 3;
      // Two blends in a row, one level every 3 rows. 60 rows below the ridge, depth is 20: level 4
      // from kHill2 to kHill3. At depth 16 the second blend begins with pure kHill2, so no seam
      // shows.
      c.Set(x, y, depth < 16 ? Dither(x, y, depth, kHill1, kHill2) : Dither(x, y, std::min(16, depth - 16), kHill2, kHill3));
    }
  }
  for (int y = 300; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) c.Set(x, y, Dither(x, y, (y - 300) * 16 / 100, kSea1, kSea2));
  }
  // The sun's reflection: short bright strokes, narrower towards the shore.
  Random random{0xBADC0DEu};
  for (int y = 304; y < 400; y += 3) {
    // Half the width of the reflection grows from 11 at row 304 to 42 at row 397.
    const int half = 10 + (y - 300) / 3;
    for (int stroke = 0; stroke < 3; ++stroke) {
      const int x = 470 - half + random.Below(2 * half);
      c.Fill(x, y, x + 4 + random.Below(10), y + 1, random.Below(3) == 0 ? kWhite : kSun);
    }
  }
  // A few trees on the near hills.
  for (int tree = 0; tree < 9; ++tree) {
    // At most 40 + 8 * 67 + 19 = 595, so near[x] stays in range. The trees draw on the same
    // sequence as the reflection: changing the number of strokes moves them too.
    const int x = 40 + tree * 67 + random.Below(20);
    // Six rows below the ridge line, so that the trunk stands in the hill.
    const int ground = near[x] + 6;
    c.Fill(x - 1, ground - 12, x + 2, ground + 4, kTrunk);
    // The crown widens by a pixel on each side every third row, from 1 pixel to 15, and its last
    // row ends right above the trunk.
    for (int row = 0; row < 22; ++row) c.Fill(x - row / 3, ground - 34 + row, x + row / 3 + 1, ground - 33 + row, kHill3);
  }
  return c;
}

// A night city for the 200-line screen.
Canvas NightCity() {
  // The order must match the palette below. The three wall colours must also stay adjacent,
  // because a building picks kWall1 plus 0 to 2.
  enum { kBlack, kNight1, kNight2, kNight3, kStar, kMoon, kWall1, kWall2, kWall3, kWindow, kWindow2, kRed, kRoad,
         kLamp, kWater, kWhite };
  Canvas c(640, 200,
           {Level(0, 0, 0), Level(1, 1, 4), Level(2, 2, 6), Level(4, 3, 8), Level(12, 12, 15), Level(15, 15, 11),
            Level(2, 2, 3), Level(3, 3, 4), Level(4, 4, 6), Level(15, 13, 5), Level(12, 9, 3), Level(15, 2, 2),
            Level(3, 3, 3), Level(15, 15, 8), Level(1, 2, 5), Level(15, 15, 15)});
  const int night[3] = {kNight1, kNight2, kNight3};
  for (int y = 0; y < 150; ++y) {
    // Two blends between three colours; t ends at 31, so night[t / 16 + 1] stays in range.
    const int t = y * 32 / 150;
    for (int x = 0; x < 640; ++x) c.Set(x, y, Dither(x, y, t % 16, night[t / 16], night[t / 16 + 1]));
  }
  Random random{0x57A25u};
  for (int star = 0; star < 160; ++star) c.Set(random.Below(640), random.Below(110), random.Below(4) ? kStar : kWhite);
  c.Disc(90, 36, 18, kMoon);
  // A second disc in sky colour, shifted right and up, bites into the moon and leaves a crescent
  // at the lower left.
  c.Disc(98, 30, 16, kNight1);
  // Buildings are 24 to 63 pixels wide with gaps of 0 to 5, until the row is full. The last one
  // may run past the right edge, where Set cuts it off.
  for (int x = 0; x < 640;) {
    const int w = 24 + random.Below(40);
    const int top = 50 + random.Below(80);
    const int wall = kWall1 + random.Below(3);
    c.Fill(x, top, x + w, 160, wall);
    for (int wy = top + 4; wy < 154; wy += 6) {
      // Windows are 3 pixels wide every 6; the condition keeps at least one column of wall to the
      // right of the last one.
      for (int wx = x + 3; wx + 3 < x + w; wx += 6) {
        if (random.Below(3) != 0) c.Fill(wx, wy, wx + 3, wy + 3, random.Below(4) ? kWindow : kWindow2);
      }
    }
    if (random.Below(3) == 0) c.Set(x + w / 2, top - 1, kRed);
    x += w + random.Below(6);
  }
  c.Fill(0, 160, 640, 172, kRoad);
  for (int x = 20; x < 640; x += 80) {
    c.Fill(x, 150, x + 1, 160, kWall3);
    c.Fill(x - 1, 149, x + 2, 151, kLamp);
  }
  for (int y = 172; y < 200; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Mirrors the finished picture, so this must come last. Rows 172-199 read rows 142-170,
      // never the water itself. The last term shifts the source by one row, alternating with each
      // row and every 7 columns, as a ripple: at y = 190, x = 14 reads row 152 and x = 7 row 151.
      const int above = c.At(x, 2 * 171 - y - ((y + x / 7) & 1));
      // Lights reflect on every other pixel only. The rest is water with 6 of 16 pixels black.
      c.Set(x, y, (above == kWindow || above == kLamp) && ((x + y) & 1) ? kWindow2 : Dither(x, y, 6, kWater, kBlack));
    }
  }
  return c;
}

// A window of tiles placed off the 8-pixel grid.
Canvas Tiles() {
  // Colours 5-14 form five pairs, each a light shade followed by its darker one; the tile loop
  // relies on this order.
  Canvas c(296, 232,
           {Level(0, 0, 0), Level(15, 15, 15), Level(10, 10, 10), Level(5, 5, 5), Level(2, 4, 10), Level(15, 12, 12),
            Level(15, 9, 9), Level(12, 15, 12), Level(8, 13, 8), Level(12, 12, 15), Level(8, 8, 14),
            Level(15, 15, 10), Level(13, 12, 6), Level(14, 11, 15), Level(10, 7, 13), Level(7, 3, 3)});
  c.Fill(0, 0, 296, 232, 2);
  // Light edges at the top and left, dark ones at the right and bottom make the window look
  // raised.
  c.Fill(0, 0, 296, 1, 1);
  c.Fill(0, 0, 1, 232, 1);
  c.Fill(295, 0, 296, 232, 3);
  c.Fill(0, 231, 296, 232, 3);
  c.Fill(3, 3, 293, 17, 4);
  c.Fill(278, 5, 290, 15, 2);
  for (int y = 22; y < 226; ++y) {
    for (int x = 6; x < 290; ++x) {
      const int tx = (x - 6) / 24, ty = (y - 22) / 24;
      const int lx = (x - 6) % 24, ly = (y - 22) % 24;
      // The first colour of a pair: 5, 7, 9, 11 or 13. Going right moves on by one pair and going
      // down by two, so tiles that share an edge never match.
      const int pair = 5 + 2 * ((tx + 2 * ty) % 5);
      // Distance counted along the axes, which turns the rings of equal distance into diamonds.
      const int d = std::abs(lx - 12) + std::abs(ly - 12);
      const int colour = lx == 0 || ly == 0 ? 3 : (d < 6 ? 1 : (d < 11 ? pair : pair + 1));
      c.Set(x, y, colour);
    }
  }
  return c;
}

// Colour bands in motion: a plasma on a 16-step ramp.
Canvas Plasma() {
  std::vector<Rgb> ramp;
  for (int n = 0; n < 16; ++n) {
    // Red climbs by 2 to 14, then holds 15; blue falls from 15 to 8, then from 15 to 1. With green
    // from 2 to 9, all stay within the 0-15 that Level takes.
    const int up = n < 8 ? 2 * n : 15, down = n < 8 ? 15 - n : 2 * (15 - n) + 1;
    ramp.push_back(Level(up, n / 2 + 2, down));
  }
  Canvas c(640, 400, ramp);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Four waves of -64 to 64 sum to -256 to 256; adding 256 keeps v from 0 to 512, so the
      // division and remainder below never see a negative. The last wave's phase is itself bent by
      // a wave.
      const int v = Wave(x / 2) + Wave(y * 3 / 4 + 40) + Wave((x + y) / 3) + Wave(Wave(x / 5) + y / 2) + 256;
      // Each colour spans 32 values: v = 300 gives colour 9 with 6 of 16 pixels in colour 10. From
      // v = 480 the next colour would be 16 or more, which the clamp holds at 15.
      c.Set(x, y, std::clamp(Dither(x, y, v % 32 / 2, v / 32, v / 32 + 1), 0, 15));
    }
  }
  return c;
}

// A document in Shift-JIS with CR LF line ends, from UTF-8 lines.
bool WriteDocument(const std::string& path, const std::vector<std::string>& lines) {
  // The whole text is converted before the file is opened, so a line that cannot be converted
  // leaves an existing file untouched.
  std::string bytes;
  for (const std::string& line : lines) {
    std::string converted;
    if (!sjis::FromUtf8(line, &converted)) {
      std::cerr << "draw_samples: no Shift-JIS form for: " << line << "\n";
      return false;
    }
    bytes += converted + "\r\n";
  }
  // Binary mode keeps the CR LF as written; text mode on some systems would add a second CR.
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also false when the file could not be opened, since the stream is then already in a failed
  // state.
  return static_cast<bool>(out);
}

bool WritePicture(const std::string& path, const Canvas& canvas) {
  codec::IndexedImage image;
  image.width = canvas.width;
  image.height = canvas.height;
  image.indices = canvas.pixels;
  image.palette = canvas.palette;
  std::string error;
  if (!magtool::WritePng(path, image, &error)) {
    std::cerr << "draw_samples: " << error << "\n";
    return false;
  }
  return true;
}

// The name serves both files, because the viewer finds a document by the base name of its image.
// It keeps to 8 characters, the most SplitPath leaves of a base name. The picture is drawn only
// when draw is called.
struct Sample {
  const char* name;
  Canvas (*draw)();
  std::vector<std::string> document;
};

// The texts quote colour numbers, sizes and methods of the drawing functions, so a change there
// has to be carried over here. The PLASMA text must stay longer than 24 lines to serve as the
// paging example.
std::vector<Sample> Samples() {
  return {
      {"TESTCARD", TestCard,
       {"ＺＥＤＥＺＯ　テストカード",
        "",
        "┌────┬───────────────────────┐",
        "│　項目　│　内容　　　　　　　　　　　　　　　　　　　　│",
        "├────┼───────────────────────┤",
        "│　上段　│　グレーの階調（ディザ）　　　　　　　　　　　│",
        "│　中段　│　色番号０～１５のカラーバー　　　　　　　　　│",
        "│　下段　│　解像度くさび（１～４ドット）　　　　　　　　│",
        "│　四隅　│　１ドットの市松模様　　　　　　　　　　　　　│",
        "└────┴───────────────────────┘",
        "",
        "PC-9801 の 16 色アナログパレットで標準の色を並べました。",
        "円と格子が歪まずに見えれば、縦横比は正しく出ています。",
        "",
        "ESC で終了、RETURN で次の画像へ進みます。"}},
      {"LANDSCAP", Landscape,
       {"夕暮れの山と湖",
        "",
        "空のグラデーションは４×４の組織的ディザで描いています。",
        "稜線は中点変位法、木は三角形を重ねたものです。",
        "",
        "┌──────┬───────┐",
        "│　色　　　　│　用途　　　　│",
        "├──────┼───────┤",
        "│　１～４　　│　空　　　　　│",
        "│　５～６　　│　太陽と光　　│",
        "│　７～８　　│　遠い山　　　│",
        "│　９～１１　│　丘と木　　　│",
        "│　１２～１３│　湖　　　　　│",
        "└──────┴───────┘"}},
      {"NIGHT200", NightCity,
       {"夜の街（２００ライン）",
        "",
        "この画像は 640×200 ドットの 200 ライン画面用です。",
        "実機と同じく、1 本おきのラスタに表示されます。",
        "",
        "┌───────────────┐",
        "│　部品　：作り方　　　　　　　│",
        "├───────────────┤",
        "│　星　　：乱数で散らした点　　│",
        "│　月　　：円を二つ重ねた三日月│",
        "│　ビル　：窓の灯りは乱数　　　│",
        "│　水面　：灯りの映り込み　　　│",
        "└───────────────┘"}},
      {"TILES", Tiles,
       {"タイル模様のウィンドウ",
        "",
        "この画像は画面の左上ではなく、x0 = 172, y0 = 84 に置かれています。",
        "172 は 8 の倍数ではないので、左端の 8 ドット列は一部だけが画像です。",
        "",
        "┌──┬──┬──┐",
        "│◇　│◇　│◇　│",
        "├──┼──┼──┤",
        "│◇　│◇　│◇　│",
        "└──┴──┴──┘"}},
      {"PLASMA", Plasma,
       {"プラズマ　－　長い説明書の例",
        "",
        "この説明書は 1 ページ（24 行）より長いので、",
        "ROLL UP と ROLL DOWN でページを送ってください。",
        "",
        "┌────┬──────────────┐",
        "│　番号　│　色　　　　　　　　　　　　│",
        "├────┼──────────────┤",
        "│　０　　│　いちばん濃い青　　　　　　│",
        "│　１　　│　青　　　　　　　　　　　　│",
        "│　２　　│　青紫　　　　　　　　　　　│",
        "│　３　　│　紫　　　　　　　　　　　　│",
        "│　４　　│　赤紫　　　　　　　　　　　│",
        "│　５　　│　えんじ　　　　　　　　　　│",
        "│　６　　│　赤　　　　　　　　　　　　│",
        "│　７　　│　朱色　　　　　　　　　　　│",
        "│　８　　│　橙　　　　　　　　　　　　│",
        "│　９　　│　山吹　　　　　　　　　　　│",
        "│　１０　│　桃　　　　　　　　　　　　│",
        "│　１１　│　薄桃　　　　　　　　　　　│",
        "│　１２　│　薄紫　　　　　　　　　　　│",
        "│　１３　│　藤色　　　　　　　　　　　│",
        "│　１４　│　淡い青　　　　　　　　　　│",
        "│　１５　│　いちばん明るい色　　　　　│",
        "└────┴──────────────┘",
        "",
        "四つの波を足し合わせ、ディザで中間の色を作っています。",
        "波はすべて整数の計算なので、どの機械でも同じ絵になります。",
        "",
        "── 終わり ──"}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: draw_samples OUTDIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  for (const Sample& sample : Samples()) {
    // The document is written only after its picture succeeded. The first failure ends the run,
    // and files already written stay in place.
    if (!WritePicture(dir + "/" + sample.name + ".png", sample.draw()) ||
        !WriteDocument(dir + "/" + sample.name + ".DOC", sample.document)) {
      return 1;
    }
  }
  return 0;
}
