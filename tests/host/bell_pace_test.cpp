#include "bell_pace.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(BellPace, AtMostOneBeepInEachGap) {
  struct Row {
    double at;
    bool sounds;
  };
  const Row rows[] = {
      {1000, true},
      {1000, false},               // the same moment
      {1000 + kBellGapMs - 1, false},
      {1000 + kBellGapMs, true},   // a full gap after the last that sounded
      {1000 + kBellGapMs * 1.5, false},
      {5000, true},
  };
  BellPace pace;
  for (const Row& row : rows) EXPECT_EQ(pace.Allows(row.at), row.sounds) << "at " << row.at;
}

}  // namespace
}  // namespace host
