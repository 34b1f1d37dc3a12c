/*
 * Feeds bytes to a ConsoleEscapeReader one at a time, as they would follow an ESC, and checks
 * where it stops and what it then holds. Start comes before the first Take, and Take is repeated
 * for as long as it answers kGoesOn. The table covers sequences that end or break by themselves,
 * the second test one cut short by Stop.
 */
#include "console_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Step = text::ConsoleEscapeReader::Step;

// Each byte after an ESC, read until the reader ends or breaks the
// sequence: how many bytes it took, how it stopped, what it holds.
TEST(ConsoleEscapeReader, EndsAndBreaksSequencesWhereTheConsoleDoes) {
  // 42 bytes, all of which are taken, though only the first kLongest and the final "m" are
  // expected back.
  const std::string overlong = "[" + std::string(40, '1') + "m";
  struct Case {
    const char* name;
    std::string bytes;  // after the ESC
    size_t taken;       // bytes up to and with the one that ended or broke it
    Step step;
    std::string sequence;
    bool overlong;
  };
  // A breaking byte counts as taken but stays out of the sequence: "[12\x0dX" takes 4 bytes and
  // holds "[12", with the X unread.
  const Case cases[] = {
      {"control sequence", "[>1hX", 4, Step::kEnded, "[>1h", false},
      {"intermediates", "[1 qX", 4, Step::kEnded, "[1 q", false},
      {"clear screen", "*X", 1, Step::kEnded, "*", false},
      {"cursor position of any bytes", "=\x1b\x0d" "X", 3, Step::kEnded, "=\x1b\x0d", false},
      {"a byte that starts none", "AB", 1, Step::kBroken, "", false},
      {"a second ESC", "\x1b[", 1, Step::kBroken, "", false},
      {"a control byte inside", "[12\x0dX", 4, Step::kBroken, "[12", false},
      {"a byte above the final bytes", "[1\x7fX", 3, Step::kBroken, "[1", false},
      {"a Shift-JIS byte inside", "[1\x82\xa0", 3, Step::kBroken, "[1", false},
      {"longer than any the console knows", overlong, overlong.size(), Step::kEnded,
       overlong.substr(0, text::ConsoleEscapeReader::kLongest) + "m", true},
  };
  for (const Case& c : cases) {
    text::ConsoleEscapeReader reader;
    reader.Start();
    size_t taken = 0;
    Step step = Step::kGoesOn;
    // The size check keeps a reader that never stops from running past the bytes; step then stays
    // kGoesOn and fails below.
    while (step == Step::kGoesOn && taken < c.bytes.size()) {
      step = reader.Take(static_cast<uint8_t>(c.bytes[taken++]));
    }
    EXPECT_EQ(taken, c.taken) << c.name;
    EXPECT_EQ(step, c.step) << c.name;
    EXPECT_EQ(reader.Sequence(), c.sequence) << c.name;
    EXPECT_EQ(reader.Overlong(), c.overlong) << c.name;
    EXPECT_FALSE(reader.Reading()) << c.name;
  }
}

TEST(ConsoleEscapeReader, AStreamEndingWithinASequenceKeepsWhatWasRead) {
  text::ConsoleEscapeReader reader;
  reader.Start();
  for (char byte : std::string("[12;3")) EXPECT_EQ(reader.Take(static_cast<uint8_t>(byte)), Step::kGoesOn);
  EXPECT_TRUE(reader.Reading());
  reader.Stop();
  EXPECT_FALSE(reader.Reading());
  EXPECT_EQ(reader.Sequence(), "[12;3");
  // Stop left the sequence readable; it is Start that empties it.
  reader.Start();
  EXPECT_EQ(reader.Sequence(), "") << "a new sequence starts empty";
  EXPECT_FALSE(reader.Overlong());
}

}  // namespace
