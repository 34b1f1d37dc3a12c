/*
 * Checks the conversions between UTF-8 and Shift-JIS, the step from a two-byte code to its JIS
 * number, and the cached conversion Sjis(). Tables of literal pairs pin down the results, among
 * them "?" for what Shift-JIS lacks and U+FFFD for bytes that form no character. The cache test
 * compares returned pointers as well as text, and the last test runs both converters in eight
 * threads and counts mismatches in one atomic.
 */
#include "sjis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Sjis, ConvertsBothWays) {
  struct Case {
    const char* utf8;
    const char* sjis;
  } cases[] = {
      {"MAG", "MAG"},
      {"C:\\PIC\\A.MAG", "C:\\PIC\\A.MAG"},
      {"亜", "\x88\x9F"},
      {"ファイルがありません", "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
      {"ｱ", "\xB1"},                       // half-width katakana: one byte
      {"\x1b[>1h\r\n", "\x1b[>1h\r\n"},  // control bytes unchanged
      {"①", "\x87\x40"},                   // NEC row 13
  };
  for (const Case& c : cases) {
    std::string sjis;
    EXPECT_TRUE(sjis::FromUtf8(c.utf8, &sjis)) << c.utf8;
    EXPECT_EQ(sjis, c.sjis) << c.utf8;
    EXPECT_EQ(sjis::ToUtf8(c.sjis), c.utf8) << c.utf8;
  }
}

TEST(Sjis, CharacterWithoutShiftJisFormIsReported) {
  std::string sjis;
  EXPECT_FALSE(sjis::FromUtf8("a\xF0\x9F\x98\x80z", &sjis));  // an emoji
  EXPECT_EQ(sjis, "a?z");
  // The string still holds the previous result, so "a?z" once more shows that the output is
  // replaced, not appended to.
  EXPECT_FALSE(sjis::FromUtf8("a\xFFz", &sjis));  // not UTF-8 at all
  EXPECT_EQ(sjis, "a?z");
}

TEST(Sjis, BytesThatFormNoCharacterBecomeReplacement) {
  struct Case {
    std::string sjis, utf8;
  } cases[] = {
      {"a\x88", "a\xEF\xBF\xBD"},             // lead byte at the end
      {"\x88" "A", "\xEF\xBF\xBD" "A"},       // lead byte before ASCII: the ASCII survives
      {"\xFF" "b", "\xEF\xBF\xBD" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(sjis::ToUtf8(c.sjis), c.utf8);
}

// Each lead byte spans two rows of 94 cells: trails 40h to 9Eh, without 7Fh, fill the first and
// 9Fh to FCh the second. So 81h 7Eh gives 215Fh and 81h 80h the next cell, 2160h. The leads jump
// from 9Fh to E0h between rows 5Eh and 5Fh.
TEST(Sjis, ToJisGivesRowAndCell) {
  struct Case {
    uint8_t lead, trail;
    uint16_t jis;
  } cases[] = {
      {0x81, 0x40, 0x2121}, {0x81, 0x7E, 0x215F}, {0x81, 0x80, 0x2160}, {0x81, 0x9E, 0x217E},
      {0x81, 0x9F, 0x2221}, {0x81, 0xFC, 0x227E}, {0x88, 0x9F, 0x3021}, {0x8A, 0xBF, 0x3441},
      {0x87, 0x40, 0x2D21}, {0x9F, 0xFC, 0x5E7E}, {0xE0, 0x40, 0x5F21}, {0xEA, 0xA4, 0x7426},
  };
  for (const Case& c : cases) {
    const uint16_t have = sjis::ToJis(c.lead, c.trail);
    EXPECT_EQ(have, c.jis) << std::hex << int{c.lead} << int{c.trail} << ": have " << have << ", want " << c.jis;
  }
}

TEST(Sjis, CachedTextIsConvertedOnceAndStable) {
  const char* first = Sjis("画像");
  EXPECT_STREQ(first, "\x89\xE6\x91\x9C");
  std::string copy = "画像";
  // The buffer is another address with equal text, so the pointers match only if the lookup goes
  // by content.
  EXPECT_EQ(Sjis(copy.c_str()), first) << "same text, same bytes";
  copy = "他";
  EXPECT_STREQ(Sjis(copy.c_str()), "\x91\xBC") << "a reused buffer with new text converts anew";
  for (int i = 0; i < 1000; ++i) Sjis(std::to_string(i).c_str());
  EXPECT_STREQ(first, "\x89\xE6\x91\x9C") << "earlier results outlive later insertions";
}

// Threads convert at once (the tool's workers name the members they read,
// each in its own words): every result is its own text's, whole.
TEST(Sjis, ThreadsConvertAtOnce) {
  const std::string sjis = "\x89\xE6\x91\x9C";  // 画像
  const std::string utf8 = "画像";
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20000; ++i) {
        // i stays below 100000, so no two threads share a tag and a result mixed up between them
        // would differ.
        const std::string tag = std::to_string(t * 100000 + i);
        std::string back;
        if (sjis::ToUtf8(tag + sjis + tag) != tag + utf8 + tag) ++wrong;
        if (!sjis::FromUtf8(tag + utf8, &back) || back != tag + sjis) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
