// mag thumbnail: the area-average scaling, the size and shape of the
// thumbnails, and what a failure leaves behind.
#include "thumbnail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "mag_fixture.h"
#include "maki_fixture.h"
#include "png_file.h"
#include "tool_run.h"

namespace magtool {
using namespace codec;
namespace {

namespace fs = std::filesystem;

// Indices run row by row, one byte a dot, so the caller passes width * height of them. They are
// not checked against the palette here, which lets a test store an index past its end.
IndexedImage Image(int width, int height, const std::vector<Rgb>& palette, const std::vector<uint8_t>& indices) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.palette = palette;
  image.indices = indices;
  return image;
}

// Noise of the colours given, each dot its own.
IndexedImage NoiseImage(int width, int height, const std::vector<Rgb>& palette, uint32_t seed) {
  // The palette must hold at least one colour, since the index is taken modulo its size.
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (uint8_t& index : indices) {
    // A linear congruential step: unsigned arithmetic wraps at 32 bits, so the same seed gives the
    // same picture on every run. The index comes from the top byte because the low bits of such a
    // generator repeat after short periods.
    seed = seed * 1664525 + 1013904223;
    index = static_cast<uint8_t>((seed >> 24) % palette.size());
  }
  return Image(width, height, palette, indices);
}

std::vector<Rgb> SixteenColours() {
  std::vector<Rgb> palette;
  for (int i = 0; i < 16; ++i) {
    // Red climbs from 0 to 255 in steps of 17 while green falls by the same steps. Blue wraps
    // around, so entry 4 gets 284 % 256 = 28, and a mix-up of channels or entries shows in the
    // averages.
    palette.push_back({static_cast<uint8_t>(17 * i), static_cast<uint8_t>(255 - 17 * i), static_cast<uint8_t>(i * 71 % 256)});
  }
  return palette;
}

// The area average worked out in doubles: each output pixel's rectangle on
// the picture as shown, every source dot weighted by the part of it inside.
std::vector<Rgb> ReferenceAverage(const IndexedImage& image, int lineHeight, int width, int height) {
  // The average is taken over the lines as shown: a stored line counts lineHeight times, and line
  // / lineHeight below leads from a shown line back to the stored one.
  const double shownHeight = static_cast<double>(image.height) * lineHeight;
  const double sx = static_cast<double>(image.width) / width, sy = shownHeight / height;
  std::vector<Rgb> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double sum[3] = {};
      // The upper bound is held to the shown height because (y + 1) * sy may round to slightly
      // more than it on the last row, which would read past the indices. The dot loop is held to
      // the picture's width for the same reason.
      for (int line = static_cast<int>(y * sy); line < std::min((y + 1) * sy, shownHeight); ++line) {
        const double down = std::min<double>((y + 1) * sy, line + 1) - std::max<double>(y * sy, line);
        for (int dot = static_cast<int>(x * sx); dot < std::min<double>((x + 1) * sx, image.width); ++dot) {
          // The overlap is the nearer end minus the farther start. With 3 dots scaled to 2 pixels,
          // sx is 1.5: pixel 0 takes dot 0 with weight 1 and dot 1 with weight 0.5, so red
          // followed by black gives 255 / 1.5 = 170.
          const double across = std::min<double>((x + 1) * sx, dot + 1) - std::max<double>(x * sx, dot);
          const uint8_t index = image.indices[static_cast<size_t>(line / lineHeight) * image.width + dot];
          // An index with no palette entry counts as black, the rule the table of small pictures
          // below also expects of ScaleToFit.
          const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{0, 0, 0};
          sum[0] += down * across * c.r;
          sum[1] += down * across * c.g;
          sum[2] += down * across * c.b;
        }
      }
      // Each pixel covers the same area, so the weights add up to sx * sy and the quotient stays
      // within 0 to 255, apart from rounding in the doubles, which lround absorbs.
      const double area = sx * sy;
      out.push_back({static_cast<uint8_t>(std::lround(sum[0] / area)), static_cast<uint8_t>(std::lround(sum[1] / area)),
                     static_cast<uint8_t>(std::lround(sum[2] / area))});
    }
  }
  return out;
}

// The sizes are compared first so that want[i] stays in range. One level of difference is allowed
// for another way of rounding. A failed ASSERT leaves this helper alone, so the calling test goes
// on with its next case.
void ExpectWithinALevel(const std::vector<Rgb>& have, const std::vector<Rgb>& want, const std::string& name) {
  ASSERT_EQ(have.size(), want.size()) << name;
  for (size_t i = 0; i < have.size(); ++i) {
    ASSERT_NEAR(have[i].r, want[i].r, 1) << name << ", pixel " << i;
    ASSERT_NEAR(have[i].g, want[i].g, 1) << name << ", pixel " << i;
    ASSERT_NEAR(have[i].b, want[i].b, 1) << name << ", pixel " << i;
  }
}

TEST(ThumbnailScale, AveragesTheAreaEachPixelCovers) {
  constexpr Rgb kWhite = {255, 255, 255}, kBlack = {0, 0, 0}, kRed = {255, 0, 0};
  const std::vector<Rgb> palette = {kWhite, kBlack, kRed};
  // The lineHeight field is the number of shown lines for each stored one, size is the limit on
  // the longer side, and the want fields describe the result. Two white and two black dots average
  // 127.5, listed as 128, so 127 passes as well.
  struct Case {
    const char* name;
    int width, height, lineHeight;
    std::vector<uint8_t> indices;
    int size;
    int wantWidth, wantHeight;
    std::vector<Rgb> want;
  };
  const Case cases[] = {
      {"checks halve to grey", 2, 2, 1, {0, 1, 1, 0}, 1, 1, 1, {{128, 128, 128}}},
      {"a third of a pixel at each edge", 3, 1, 1, {2, 1, 0}, 2, 2, 1, {{170, 0, 0}, {170, 170, 170}}},
      {"a wide picture keeps its shape", 4, 2, 1, {2, 2, 0, 0, 2, 2, 0, 0}, 2, 2, 1, {{255, 0, 0}, {255, 255, 255}}},
      {"never enlarged", 2, 1, 1, {2, 0}, 64, 2, 1, {{255, 0, 0}, {255, 255, 255}}},
      {"lines shown twice, never enlarged", 2, 1, 2, {2, 0}, 64, 2, 2, {{255, 0, 0}, {255, 255, 255}, {255, 0, 0}, {255, 255, 255}}},
      {"lines shown twice keep the shown shape", 4, 2, 2, {0, 0, 1, 1, 2, 2, 2, 2}, 2, 2, 2,
       {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {255, 0, 0}}},
      {"an index past the palette is black", 2, 1, 1, {0, 7}, 1, 1, 1, {{128, 128, 128}}},
  };
  for (const Case& c : cases) {
    // Both start at 0 for each case, so a size that ScaleToFit did not report cannot pass on the
    // values of the case before.
    int width = 0, height = 0;
    const std::vector<Rgb> have = ScaleToFit(Image(c.width, c.height, palette, c.indices), c.lineHeight, c.size, &width, &height);
    EXPECT_EQ(width, c.wantWidth) << c.name;
    EXPECT_EQ(height, c.wantHeight) << c.name;
    ExpectWithinALevel(have, c.want, c.name);
  }
}

TEST(ThumbnailScale, MatchesTheAreaAverageOfNoiseAtEverySize) {
  const std::vector<Rgb> sixteen = SixteenColours();
  std::vector<Rgb> many;
  // The cast wraps green, so entry 100 has green 300 - 256 = 44. With 256 entries every byte value
  // that NoiseImage can produce has a colour.
  for (int i = 0; i < 256; ++i) many.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)});
  struct Case {
    const char* name;
    IndexedImage image;
    int lineHeight;
  };
  const Case cases[] = {
      {"16 colours, 400 lines", NoiseImage(640, 400, sixteen, 3), 1},
      {"16 colours, 200 lines", NoiseImage(640, 200, sixteen, 5), 2},
      {"256 colours, odd shape", NoiseImage(331, 97, many, 7), 1},
  };
  for (const Case& c : cases) {
    // The sizes reach from one pixel to one short of the 640 dots, and most do not divide the
    // picture evenly, so pixel edges fall inside dots. For the 331-dot picture, 333 and 639 are
    // larger than the picture and must leave it at its own size.
    for (int size : {1, 7, 100, 256, 257, 333, 639}) {
      int width = 0, height = 0;
      const std::vector<Rgb> have = ScaleToFit(c.image, c.lineHeight, size, &width, &height);
      // The longer shown side must equal the size asked for, or the picture's own if that is
      // smaller. The shorter side is not compared here, because the reference below is worked out
      // for whatever width and height ScaleToFit reported.
      EXPECT_EQ(std::max(width, height), std::min(size, std::max(c.image.width, c.image.height * c.lineHeight)))
          << c.name << ", size " << size;
      ExpectWithinALevel(have, ReferenceAverage(c.image, c.lineHeight, width, height),
                         std::string(c.name) + ", size " + std::to_string(size));
    }
  }
}

TEST(ThumbnailScale, OneColourStaysThatColourAtEverySize) {
  const IndexedImage image = Image(640, 400, {{0x33, 0x77, 0xBB}}, std::vector<uint8_t>(640 * 400, 0));
  for (int size : {1, 37, 128, 255, 256, 639}) {
    int width = 0, height = 0;
    for (const Rgb& c : ScaleToFit(image, 1, size, &width, &height)) {
      // This comparison is exact, with no level of tolerance: if the weights of a pixel did not
      // add up to the divisor, a flat area would come out a shade darker or lighter. At size 37 a
      // pixel spans about 17.3 dots, so partial weights are involved.
      ASSERT_EQ(c, (Rgb{0x33, 0x77, 0xBB})) << "size " << size;
    }
    EXPECT_EQ(width, size) << "size " << size;
  }
}

TEST(ThumbnailCommand, FitsTheSizeAtTheDisplayedShape) {
  mag_fixture::FixtureDir dir;
  mag_fixture::Picture lines200 = mag_fixture::Gradient(640, 200);
  // This mode makes each of the 200 lines count twice, so the picture is shown as 640 x 400. At
  // size 256 the height is then 256 * 400 / 640 = 160, where the stored lines alone would give 80.
  lines200.screenMode = 0x01;
  struct Case {
    const char* name;
    mag_fixture::Picture picture;
    std::string size;
    int wantWidth, wantHeight;
    bool maki = false;  // a MAKI01B picture instead of a MAG file
  };
  const Case cases[] = {
      {"400 lines", mag_fixture::Gradient(640, 400), "256", 256, 160},
      {"200 lines at their displayed height", lines200, "256", 256, 160},
      {"tall", mag_fixture::Gradient(64, 200), "100", 32, 100},
      {"small, kept", mag_fixture::Gradient(64, 16), "128", 64, 16},
      {"MKI, 400 lines", mag_fixture::Gradient(640, 400), "256", 256, 160, true},
      {"MKI, 200 lines at their displayed height", lines200, "128", 128, 80, true},
  };
  for (const Case& c : cases) {
    const std::string input = c.maki ? dir.Write("IN.MKI", maki_fixture::EncodeMaki(c.picture, maki_fixture::Kind::kB))
                                     : dir.Write("IN.MAG", mag_fixture::EncodeMag(c.picture));
    const std::string output = dir.path() + "/thumb.png";
    const tool_test::Run run = tool_test::RunMag({"thumbnail", "--size", c.size, input, output});
    // Every case writes to the same thumb.png, and several expect the same dimensions. Stopping at
    // a failed run keeps the thumbnail of an earlier case from being measured in its place.
    ASSERT_EQ(run.status, 0) << c.name << ": " << run.err;
    PngPicture png;
    std::string error;
    ASSERT_TRUE(ReadPng(output, &png, &error)) << c.name << ": " << error;
    EXPECT_EQ(png.width, c.wantWidth) << c.name;
    EXPECT_EQ(png.height, c.wantHeight) << c.name;
  }
}

TEST(ThumbnailCommand, AFailureLeavesNoFileAndSaysWhy) {
  mag_fixture::FixtureDir dir;
  const std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16)));
  // The file opens with a MAG signature but ends after nine bytes, so it fails in decoding and not
  // for want of a file.
  const std::string bad = dir.Write("BAD.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A});
  struct Case {
    std::vector<std::string> args;
    // True for a mistake in the command line, answered with a hint on usage; false for a failure
    // in the work itself, reported under the command's name. The exit status is 2 for both.
    bool wrongCall;
  };
  const Case cases[] = {
      {{"thumbnail", bad, dir.path() + "/out.png"}, false},
      {{"thumbnail", dir.path() + "/MISSING.MAG", dir.path() + "/out.png"}, false},
      {{"thumbnail", good, dir.path() + "/no/such/dir/out.png"}, false},
      {{"thumbnail", good}, true},
      {{"thumbnail", "--size", "0", good, dir.path() + "/out.png"}, true},
  };
  for (const Case& c : cases) {
    const tool_test::Run run = tool_test::RunMag(c.args);
    EXPECT_EQ(run.status, 2) << c.args[1];
    EXPECT_NE(run.err.find(c.wrongCall ? "Try 'mag" : "mag thumbnail: "), std::string::npos) << run.err;
  }
  // Nothing but the two inputs: no thumbnail, no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// All that can be read through an open file from its start.
std::vector<uint8_t> ReadThrough(int fd) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  for (off_t at = 0;;) {
    // Reading at a given offset leaves the handle's own position out of it. That position stands
    // after the old bytes the test wrote, so a plain read would miss the start of the thumbnail.
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    // End of file (0) and a failed read (-1) both end the loop, and the caller compares whatever
    // was gathered until then.
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    at += got;
  }
  return bytes;
}

// The way tumbler calls a thumbnailer: it creates the output file, keeps it
// open, runs the command with its name and reads the thumbnail through its
// own handle. What it reads is the whole thumbnail, whatever the file held
// before (an older, longer one is cut off), and the file stays the one it
// holds; a file that fails to decode leaves the file as it was.
TEST(ThumbnailCommand, WritesIntoAnOutputTheCallerHoldsOpen) {
  mag_fixture::FixtureDir dir;
  const std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(640, 400)));
  const std::string bad = dir.Write("BAD.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A});
  struct Case {
    const char* what;
    std::string input;
    size_t oldLength;  // bytes in the file before the run
    bool written;
  };
  const Case cases[] = {
      {"empty, as tumbler makes it", good, 0, true},
      {"an older, longer file", good, 300000, true},
      {"a file that fails to decode", bad, 100, false},
  };
  for (const Case& c : cases) {
    const std::string output = dir.path() + "/held.png";
    // O_EXCL makes the open fail if the file of the case before is still there, which is why each
    // round ends by removing it. O_CLOEXEC keeps this handle out of the tool's process.
    const int fd = open(output.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << c.what;
    const std::vector<uint8_t> old(c.oldLength, 0xA5);
    ASSERT_EQ(write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size())) << c.what;
    struct stat before {};
    ASSERT_EQ(fstat(fd, &before), 0);

    const tool_test::Run run = tool_test::RunMag({"thumbnail", "--size", "128", c.input, output});
    // The bytes come through the handle and not the name: had the tool put a new file under the
    // name, this would still show the old content.
    const std::vector<uint8_t> seen = ReadThrough(fd);
    struct stat after {};
    // The name is looked up while fd is still open. The held file keeps its inode number until
    // then, so no replacement could have been given the same one and passed the comparison.
    ASSERT_EQ(stat(output.c_str(), &after), 0) << c.what;
    close(fd);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": the name leads to another file";
    if (!c.written) {
      EXPECT_EQ(run.status, 2) << c.what;
      // All 100 old bytes must remain, so the tool may not cut the file before the input has been
      // decoded.
      EXPECT_EQ(seen, old) << c.what;
    } else {
      ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
      const std::string copy = dir.path() + "/seen.png";
      // The stream is a temporary, destroyed at the end of this statement, so the copy is flushed
      // and closed before ReadPng opens it by name.
      std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(seen.data()), seen.size());
      PngPicture png;
      std::string error;
      ASSERT_TRUE(ReadPng(copy, &png, &error)) << c.what << ": " << error;
      EXPECT_EQ(png.width, 128) << c.what;
      EXPECT_EQ(png.height, 80) << c.what;
      // Nothing after the PNG's last chunk.
      ASSERT_GE(seen.size(), 8u);
      // A PNG ends with the type and checksum of its IEND chunk. If the 300000 old bytes had not
      // been cut off, the file would end in 0xA5 instead.
      EXPECT_EQ(std::string(seen.end() - 8, seen.end()), std::string("IEND\xAE\x42\x60\x82", 8)) << c.what;
      fs::remove(copy);
    }
    fs::remove(output);
  }
  // No temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A named pipe or a device in the output's place is written into, never
// replaced by a file of that name (as root, that would have replaced a
// device node such as /dev/null).
TEST(ThumbnailCommand, WritesIntoANamedPipeItsCallerReads) {
  mag_fixture::FixtureDir dir;
  const std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 40)));
  const std::string pipe = dir.path() + "/thumb.pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Opened for reading first, without waiting for a writer; the thumbnail
  // is smaller than the pipe's buffer, so the tool never waits either.
  const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const tool_test::Run run = tool_test::RunMag({"thumbnail", good, pipe});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> seen(1 << 16);
  // The tool has already ended, but the pipe keeps its bytes as long as this reading end is open.
  // One read with room for 65536 bytes takes them all.
  const ssize_t got = read(fd, seen.data(), seen.size());
  close(fd);
  // More than eight bytes are needed for the signature and the end marker compared below; this
  // also stops the test on an empty pipe (0) or a failed read (-1).
  ASSERT_GT(got, 8);
  seen.resize(static_cast<size_t>(got));
  EXPECT_EQ(std::string(seen.begin(), seen.begin() + 8), std::string("\x89PNG\r\n\x1A\n", 8));
  EXPECT_EQ(std::string(seen.end() - 8, seen.end()), std::string("IEND\xAE\x42\x60\x82", 8));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// A new output, and a link in the output's place, take the thumbnail under
// their name whole, as before: the link is replaced, never written through.
TEST(ThumbnailCommand, ANewOutputOrALinkTakesTheNameWhole) {
  mag_fixture::FixtureDir dir;
  const std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 40)));
  const std::string elsewhere = dir.Write("ELSEWHERE", {'k', 'e', 'e', 'p'});
  const std::string link = dir.path() + "/link.png";
  fs::create_symlink(elsewhere, link);
  for (const std::string& output : {dir.path() + "/new.png", link}) {
    const tool_test::Run run = tool_test::RunMag({"thumbnail", good, output});
    ASSERT_EQ(run.status, 0) << output << ": " << run.err;
    // The check looks at the name itself and does not follow a link, so it fails if link.png still
    // points to ELSEWHERE.
    EXPECT_FALSE(fs::is_symlink(output)) << output;
    PngPicture png;
    std::string error;
    EXPECT_TRUE(ReadPng(output, &png, &error)) << output << ": " << error;
  }
  std::ifstream kept(elsewhere);
  // A thumbnail written through the link would have replaced these four bytes.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

}  // namespace
}  // namespace magtool
