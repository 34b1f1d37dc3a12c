/*
 * Holds the rules for placing, scaling and titling the viewer's picture to tables of inputs with
 * exact results. The picture measures 640 x 400 with square dots and 640 x 480 at four to three,
 * and the expected numbers follow from these two sizes. PictureRect places it inside a given
 * window, while LargestScaleThatFits and StartingScale choose a whole scale from the size of the
 * desktop. WindowTitle is checked on its own, from a path and an optional note.
 */
#include <gtest/gtest.h>

#include "window_front_end.h"

namespace host::window {
namespace {

TEST(WindowLayout, PictureTakesTheLargestWholeScaleCentredElseShrinks) {
  struct Row {
    int width, height;
    AspectChoice aspect;
    PictureRectangle want;
  };
  // The smaller of the two ratios decides: 1920 x 1080 holds 640 three times but 400 only twice,
  // so the scale is 2 and the margins are (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 = 140. An
  // odd margin rounds down, as 639 / 2 = 319 does.
  const Row rows[] = {
      {640, 400, AspectChoice::kSquare, {0, 0, 640, 400}},
      {1280, 800, AspectChoice::kSquare, {0, 0, 1280, 800}},
      {1920, 1080, AspectChoice::kSquare, {320, 140, 1280, 800}},  // letterboxed at scale 2
      {1279, 800, AspectChoice::kSquare, {319, 200, 640, 400}},    // not quite 2: stays 1
      {1000, 2000, AspectChoice::kSquare, {180, 800, 640, 400}},
      {640, 480, AspectChoice::kFourThree, {0, 0, 640, 480}},
      {1920, 1080, AspectChoice::kFourThree, {320, 60, 1280, 960}},
      {320, 400, AspectChoice::kSquare, {0, 100, 320, 200}},  // smaller than scale 1: shrinks, same shape
      {640, 200, AspectChoice::kSquare, {160, 0, 320, 200}},
  };
  for (const Row& row : rows) {
    const PictureRectangle have = PictureRect(row.width, row.height, row.aspect);
    EXPECT_EQ(have, row.want) << row.width << "x" << row.height << ": have " << have.x << "," << have.y << " "
                              << have.width << "x" << have.height << ", want " << row.want.x << "," << row.want.y
                              << " " << row.want.width << "x" << row.want.height;
  }
}

TEST(WindowLayout, FillTakesAnyScaleKeepingTheShape) {
  struct Row {
    int width, height;
    AspectChoice aspect;
    PictureRectangle want;
  };
  // The tighter side is filled and the other follows: 1080 lines allow 1080 * 640 / 400 = 1728
  // dots, leaving 96 at each side. Fractions are dropped, so a width of 1279 gives 799.375, taken
  // as 799.
  const Row rows[] = {
      {1279, 800, AspectChoice::kSquare, {0, 0, 1279, 799}},
      {1920, 1080, AspectChoice::kSquare, {96, 0, 1728, 1080}},
      {1280, 800, AspectChoice::kSquare, {0, 0, 1280, 800}},
      {1920, 1080, AspectChoice::kFourThree, {240, 0, 1440, 1080}},
      {320, 400, AspectChoice::kSquare, {0, 100, 320, 200}},
  };
  for (const Row& row : rows) {
    const PictureRectangle have = PictureRect(row.width, row.height, row.aspect, true);
    EXPECT_EQ(have, row.want) << row.width << "x" << row.height << ": have " << have.x << "," << have.y << " "
                              << have.width << "x" << have.height;
  }
}

TEST(WindowLayout, LargerScalesStayWithinTheUsableDesktop) {
  struct Row {
    int desktopWidth, desktopHeight;
    AspectChoice aspect;
    int want;
  };
  // Each side is divided by the picture's and rounded down: 1439 / 480 is just under 3, so the
  // scale is 2. A desktop smaller than the picture still gets 1.
  const Row rows[] = {
      {1280, 800, AspectChoice::kSquare, 2},  {1280, 799, AspectChoice::kSquare, 1},  // the height counts too
      {1919, 1200, AspectChoice::kSquare, 2}, {1920, 1200, AspectChoice::kSquare, 3},
      {1920, 1439, AspectChoice::kFourThree, 2}, {500, 300, AspectChoice::kSquare, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LargestScaleThatFits(row.desktopWidth, row.desktopHeight, row.aspect), row.want)
        << row.desktopWidth << "x" << row.desktopHeight;
  }
}

TEST(WindowLayout, StartingScaleIsTheAskedOneOrTheLargestThatFits) {
  struct Row {
    int asked, desktopWidth, desktopHeight;
    AspectChoice aspect;
    int want;
  };
  // An asked scale of 0 leaves the choice to the desktop: 1392 lines hold 400 three times but 480
  // only twice. A scale of 3 stands even though 1920 x 1200 exceeds the 800 x 600 desktop.
  const Row rows[] = {
      {3, 800, 600, AspectChoice::kSquare, 3},      // asked for: taken as it is
      {0, 1920, 1032, AspectChoice::kSquare, 2},
      {0, 2560, 1392, AspectChoice::kSquare, 3},
      {0, 2560, 1392, AspectChoice::kFourThree, 2},
      {0, 1024, 700, AspectChoice::kSquare, 1},
      {0, 600, 300, AspectChoice::kSquare, 1},      // never below 1
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StartingScale(row.asked, row.desktopWidth, row.desktopHeight, row.aspect), row.want)
        << "asked " << row.asked << " desktop " << row.desktopWidth << "x" << row.desktopHeight;
  }
}

TEST(WindowTitle, NamesTheFileOfThePicture) {
  // The name starts after the last slash, backslash or drive colon, and an empty path leaves the
  // program's name alone.
  const std::pair<const char*, const char*> rows[] = {
      {"LANDSCAP.MAG", "LANDSCAP.MAG — ZEDEZO"},
      {"C:\\PICS\\夕暮れ.MAG", "夕暮れ.MAG — ZEDEZO"},
      {"A:NIGHT.MAG", "NIGHT.MAG — ZEDEZO"},
      {"pics/tiles.mag", "tiles.mag — ZEDEZO"},
      {"", "ZEDEZO"},
  };
  for (const auto& [path, want] : rows) EXPECT_EQ(WindowTitle(path), want) << path;
  // Without its fonts the viewer says so where a desktop user looks.
  EXPECT_EQ(WindowTitle("A:NIGHT.MAG", "fonts missing"), "NIGHT.MAG — ZEDEZO — fonts missing");
  // The note comes last, with or without a file name before it.
  EXPECT_EQ(WindowTitle("", "fonts missing"), "ZEDEZO — fonts missing");
}

}  // namespace
}  // namespace host::window
