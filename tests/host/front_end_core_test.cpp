// What the front-ends share: the keyboard BIOS's buffer of typed keys, and
// the pace of presents by the text layer's blink steps and the frames.
#include <gtest/gtest.h>

#include <optional>

#include "key_buffer.h"
#include "pc98_facts.h"
#include "present_pace.h"

namespace {

TEST(KeyBufferTest, HoldsSixteenKeysInTheOrderTypedAndLosesTheRest) {
  host::KeyBuffer keys;
  EXPECT_FALSE(keys.Take().has_value());
  // Twenty keys go in, 'a' to 't'; the first sixteen, 'a' to 'p', stay, and the later four are
  // dropped rather than pushing out older ones.
  for (int i = 0; i < 20; ++i) keys.Put({static_cast<uint8_t>('a' + i), static_cast<uint8_t>(i)});
  for (int i = 0; i < 16; ++i) {
    const std::optional<platform::KeyPress> key = keys.Take();
    // Stops the test before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(key.has_value()) << i;
    EXPECT_EQ(key->character, 'a' + i);
    EXPECT_EQ(key->code, i);
  }
  EXPECT_FALSE(keys.Take().has_value()) << "the keys typed into a full buffer are lost";
  keys.Put({'x', 1});
  EXPECT_EQ(keys.Take()->character, 'x') << "a key taken makes room again";
}

TEST(PresentPaceTest, BlinkStepsAreTwentyFourFrames) {
  const double step = 24 * pc98::kFrameMs;
  struct Case {
    double ms;
    int64_t step;
    double next;
  };
  // A boundary belongs to the step it begins: just before step the index is 0, at step it is 1 and
  // the next change comes at 2 * step.
  const Case cases[] = {
      {0, 0, step}, {step - 0.001, 0, step}, {step, 1, 2 * step}, {10 * step + 1, 10, 11 * step},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::BlinkStep(c.ms), c.step) << c.ms;
    EXPECT_DOUBLE_EQ(host::NextBlinkStepAt(c.ms), c.next) << c.ms;
  }
}

TEST(PresentPaceTest, ShowsAgainOnEachBlinkStepAndEachHalfFrame) {
  host::PresentPace pace;
  EXPECT_TRUE(pace.BlinkMoved(0)) << "nothing is shown before the first present";
  EXPECT_TRUE(pace.FrameDue(0));
  const double at = 100;
  pace.Presented(at);
  EXPECT_FALSE(pace.FrameDue(at + pc98::kFrameMs / 2 - 0.01));
  EXPECT_TRUE(pace.FrameDue(at + pc98::kFrameMs / 2));
  // Blink steps are counted from time 0, not from the present, whereas the half frame above runs
  // from the present at 100 ms.
  EXPECT_FALSE(pace.BlinkMoved(host::NextBlinkStepAt(at) - 0.01));
  EXPECT_TRUE(pace.BlinkMoved(host::NextBlinkStepAt(at)));
}

}  // namespace
