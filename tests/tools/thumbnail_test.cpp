// mag thumbnail: the area-average scaling, the size and shape of the
// thumbnails, and what a failure leaves behind.
#include "thumbnail.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "mag_fixture.h"
#include "png_io.h"
#include "tool_run.h"

namespace magtool {
namespace {

namespace fs = std::filesystem;

RgbaImage Image(int width, int height, const std::vector<uint32_t>& words) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.bytes.reset(new uint8_t[4 * words.size()]);
  std::memcpy(image.bytes.get(), words.data(), 4 * words.size());
  return image;
}

TEST(ThumbnailScale, AveragesTheAreaEachPixelCovers) {
  constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFF0000FF;
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint32_t> words;
    int size;
    int wantWidth, wantHeight;
    std::vector<Rgb> want;
  };
  const Case cases[] = {
      {"checks halve to grey", 2, 2, {kWhite, kBlack, kBlack, kWhite}, 1, 1, 1, {{128, 128, 128}}},
      {"a third of a pixel at each edge", 3, 1, {kRed, kBlack, kWhite}, 2, 2, 1, {{170, 0, 0}, {170, 170, 170}}},
      {"a wide picture keeps its shape", 4, 2, {kRed, kRed, kWhite, kWhite, kRed, kRed, kWhite, kWhite}, 2, 2, 1,
       {{255, 0, 0}, {255, 255, 255}}},
      {"never enlarged", 2, 1, {kRed, kWhite}, 64, 2, 1, {{255, 0, 0}, {255, 255, 255}}},
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    const std::vector<Rgb> have = ScaleToFit(Image(c.width, c.height, c.words), c.size, &width, &height);
    EXPECT_EQ(width, c.wantWidth) << c.name;
    EXPECT_EQ(height, c.wantHeight) << c.name;
    ASSERT_EQ(have.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < have.size(); ++i) {
      EXPECT_NEAR(have[i].r, c.want[i].r, 1) << c.name << ", pixel " << i;
      EXPECT_NEAR(have[i].g, c.want[i].g, 1) << c.name << ", pixel " << i;
      EXPECT_NEAR(have[i].b, c.want[i].b, 1) << c.name << ", pixel " << i;
    }
  }
}

TEST(ThumbnailScale, OneColourStaysThatColourAtEverySize) {
  const RgbaImage image = Image(640, 400, std::vector<uint32_t>(640 * 400, 0xFF3377BBu));
  for (int size : {1, 37, 128, 255, 256, 639}) {
    int width = 0, height = 0;
    for (const Rgb& c : ScaleToFit(image, size, &width, &height)) {
      ASSERT_EQ(c, (Rgb{0xBB, 0x77, 0x33})) << "size " << size;
    }
    EXPECT_EQ(width, size) << "size " << size;
  }
}

TEST(ThumbnailCommand, FitsTheSizeAtTheDisplayedShape) {
  mag_fixture::FixtureDir dir;
  mag_fixture::Picture lines200 = mag_fixture::Gradient(640, 200);
  lines200.screenMode = 0x01;
  struct Case {
    const char* name;
    mag_fixture::Picture picture;
    std::string size;
    int wantWidth, wantHeight;
  };
  const Case cases[] = {
      {"400 lines", mag_fixture::Gradient(640, 400), "256", 256, 160},
      {"200 lines at their displayed height", lines200, "256", 256, 160},
      {"tall", mag_fixture::Gradient(64, 200), "100", 32, 100},
      {"small, kept", mag_fixture::Gradient(64, 16), "128", 64, 16},
  };
  for (const Case& c : cases) {
    const std::string input = dir.Write("IN.MAG", mag_fixture::EncodeMag(c.picture));
    const std::string output = dir.path() + "/thumb.png";
    const tool_test::Run run = tool_test::RunMag({"thumbnail", "--size", c.size, input, output});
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
  const std::string bad = dir.Write("BAD.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A});
  struct Case {
    std::vector<std::string> args;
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

}  // namespace
}  // namespace magtool
