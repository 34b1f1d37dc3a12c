#include "slideshow_pace.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Steps: a picture opens, or the program ends, at a moment after so many key
// reads; each gives the hold it must get.
TEST(SlideshowPace, HoldsOnlyPicturesNoKeyWasReadFor) {
  struct Step {
    bool end;
    double at;
    uint64_t keyReads;
    double hold;
  };
  const Step steps[] = {
      {false, 100, 0, 0},       // the first picture: nothing before it
      {false, 150, 0, 2950},    // the next one 50 ms later: the first stays its 3 s
      {false, 7000, 0, 0},      // the second (on since 3100) is past its time
      {false, 7100, 1, 0},      // a key was read: the person sets the pace
      {false, 8000, 1, 2100},   // none since
      {true, 12000, 1, 1100},   // the last, on since 10100, at the end
  };
  SlideshowPace pace(3);
  for (const Step& step : steps) {
    const double hold = step.end ? pace.HoldBeforeEnd(step.at, step.keyReads)
                                 : pace.HoldBeforePicture(step.at, step.keyReads);
    EXPECT_DOUBLE_EQ(hold, step.hold) << "at " << step.at;
  }
}

TEST(SlideshowPace, TheLastPictureIsHeldOnceAndZeroMeansNoPace) {
  SlideshowPace pace(2);
  pace.HoldBeforePicture(0, 0);
  EXPECT_DOUBLE_EQ(pace.HoldBeforeEnd(500, 0), 1500);
  EXPECT_DOUBLE_EQ(pace.HoldBeforeEnd(600, 0), 0);  // an end during the hold
  SlideshowPace none(0);
  none.HoldBeforePicture(0, 0);
  EXPECT_DOUBLE_EQ(none.HoldBeforePicture(1, 0), 0);
  EXPECT_DOUBLE_EQ(none.HoldBeforeEnd(2, 0), 0);
}

}  // namespace
}  // namespace host
