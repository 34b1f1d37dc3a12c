// The charset a terminal reads: from the locale's codeset or name, the
// viewer's UTF-8 written in it, never with a C1 control byte for a terminal
// that does not read UTF-8, and the characters typed in it read back.
#include "locale_charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace host {
namespace {

TEST(TerminalCharset, CodesetNamesGiveTheCharset) {
  struct Row {
    const char* codeset;
    TerminalCharset want;
  };
  const Row rows[] = {
      {"UTF-8", TerminalCharset::kUtf8},         {"utf8", TerminalCharset::kUtf8},
      {"EUC-JP", TerminalCharset::kEucJp},       {"eucJP", TerminalCharset::kEucJp},
      {"ujis", TerminalCharset::kEucJp},         {"SHIFT_JIS", TerminalCharset::kShiftJis},
      {"SJIS", TerminalCharset::kShiftJis},      {"CP932", TerminalCharset::kShiftJis},
      {"ANSI_X3.4-1968", TerminalCharset::kUnnamed}, {"", TerminalCharset::kUnnamed},
      {"ISO-8859-1", TerminalCharset::kAscii},   {"KOI8-R", TerminalCharset::kAscii},
  };
  for (const Row& row : rows) EXPECT_EQ(CharsetOfCodeset(row.codeset), row.want) << row.codeset;
}

TEST(TerminalCharset, TheLocaleSaysItsCharsetInstalledOrNot) {
  struct Row {
    const char *lcAll, *lang;
    TerminalCharset want;
  };
  const Row rows[] = {
      {"C", nullptr, TerminalCharset::kUnnamed},
      {"POSIX", "ja_JP.UTF-8", TerminalCharset::kUnnamed},
      {"C.UTF-8", nullptr, TerminalCharset::kUtf8},
      {nullptr, "C.UTF-8", TerminalCharset::kUtf8},
      // Not installed on most machines: the name tells.
      {"ja_JP.eucJP", nullptr, TerminalCharset::kEucJp},
      {nullptr, "ja_JP.SJIS@modifier", TerminalCharset::kShiftJis},
      {"xx_YY.ISO-8859-15", nullptr, TerminalCharset::kAscii},
      {"xx_YY", nullptr, TerminalCharset::kUnnamed},
      {nullptr, nullptr, TerminalCharset::kUnnamed},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* saved[3];
  const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::string> keep;
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    keep.emplace_back(value != nullptr ? value : "");
    saved[i] = value != nullptr ? keep.back().c_str() : nullptr;
  }
  for (const Row& row : rows) {
    set("LC_ALL", row.lcAll);
    set("LC_CTYPE", nullptr);
    set("LANG", row.lang);
    EXPECT_EQ(LocaleCharset(), row.want) << (row.lcAll ? row.lcAll : "-") << " " << (row.lang ? row.lang : "-");
  }
  for (int i = 0; i < 3; ++i) set(names[i], saved[i] != nullptr ? keep[static_cast<size_t>(i)].c_str() : nullptr);
}

bool HoldsC1(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  });
}

TEST(TerminalCharset, OutputInTheCharsetWithAMarkForWhatItLacks) {
  struct Row {
    TerminalCharset charset;
    std::string utf8, want;
  };
  const Row rows[] = {
      // 夕暮れ: 暮 is E6 9A AE in UTF-8, whose 9Ah a Latin-1 terminal obeys.
      {TerminalCharset::kEucJp, "\x1b[1;1H夕暮れ", "\x1b[1;1H\xCD\xBC\xCA\xEB\xA4\xEC"},
      {TerminalCharset::kShiftJis, "夕暮れ", "\x97\x5B\x95\xE9\x82\xEA"},
      {TerminalCharset::kAscii, "\x1b[1;1H夕暮れ", "\x1b[1;1H??????"},
      // Half-width katakana are 8E xx in EUC-JP: a mark, one cell as they.
      {TerminalCharset::kEucJp, "ｱｲ", "??"},
      {TerminalCharset::kShiftJis, "ｱｲ", "\xB1\xB2"},
      // A box-drawing line is in JIS X 0208; the half block is not.
      {TerminalCharset::kEucJp, "─▀", "\xA8\xA1?"},
      {TerminalCharset::kAscii, "é", "?"},
      // ASCII keeps look-alikes of full-width forms and tables, as wide.
      {TerminalCharset::kAscii, "１～４　Ａ", "1 ~ 4   A "},
      {TerminalCharset::kAscii, "┌─┬│", "+-+|"},
      // A stray byte or a C1 control written in UTF-8 never goes out raw.
      {TerminalCharset::kAscii, "a\x9A" "b", "a?b"},
      {TerminalCharset::kEucJp, "\xC2\x9A", "?"},
      {TerminalCharset::kUtf8, "夕暮れ", "夕暮れ"},
  };
  for (const Row& row : rows) {
    const std::string have = EncodeForTerminal(row.charset, row.utf8);
    EXPECT_EQ(have, row.want) << row.utf8;
    if (row.charset == TerminalCharset::kEucJp || row.charset == TerminalCharset::kAscii) {
      EXPECT_FALSE(HoldsC1(have)) << row.utf8;
    }
  }
}

// Typed bytes read in each charset: a character's length and code point, a
// sequence cut off at the end waits (length 0), and a broken or ill-formed
// one is no character, ending before the byte that broke it, so that byte is
// read on its own.
TEST(TerminalCharset, TypedBytesReadInTheCharset) {
  struct Row {
    TerminalCharset charset;
    std::string bytes;
    size_t length;
    char32_t codePoint;
  };
  const Row rows[] = {
      {TerminalCharset::kUtf8, "q", 1, U'q'},
      {TerminalCharset::kUtf8, "\xC2\xA5", 2, 0xA5},
      {TerminalCharset::kUtf8, "\xF0\x9F\x98\x80", 4, 0x1F600},
      {TerminalCharset::kUtf8, "\xE3\x81", 0, 0},
      {TerminalCharset::kUtf8, "\xE3\x81q", 2, 0},
      // Not the shortest form: an overlong "A", a surrogate, past U+10FFFF.
      {TerminalCharset::kUtf8, "\xE0\x81\x81", 1, 0},
      {TerminalCharset::kUtf8, "\xC1\x81", 1, 0},
      {TerminalCharset::kUtf8, "\xED\xA0\x80", 1, 0},
      {TerminalCharset::kUtf8, "\xF4\x90\x80\x80", 1, 0},
      {TerminalCharset::kUtf8, "\x9A", 1, 0},
      {TerminalCharset::kEucJp, "\xA4\xA2", 2, 0x3042},
      {TerminalCharset::kEucJp, "\xAD\xA1", 2, 0x2460},  // NEC row 13
      {TerminalCharset::kEucJp, "\x8E\xB1", 2, 0xFF71},
      {TerminalCharset::kEucJp, "\x8F\xB0\xA1", 3, 0x4E02},
      {TerminalCharset::kEucJp, "\x8F\xB0", 0, 0},
      {TerminalCharset::kEucJp, "\x8F\xB0q", 2, 0},
      {TerminalCharset::kEucJp, "\xA4q", 1, 0},
      {TerminalCharset::kEucJp, "\x8E\xE0", 1, 0},
      {TerminalCharset::kEucJp, "\x9A", 1, 0},
      {TerminalCharset::kShiftJis, "\x82\xA0", 2, 0x3042},
      {TerminalCharset::kShiftJis, "\x87\x40", 2, 0x2460},
      {TerminalCharset::kShiftJis, "\x81\x5C", 2, 0x2015},  // its 5Ch is no backslash
      {TerminalCharset::kShiftJis, "\xB1", 1, 0xFF71},
      {TerminalCharset::kShiftJis, "\x82", 0, 0},
      {TerminalCharset::kShiftJis, "\x82\x1B", 1, 0},
      {TerminalCharset::kShiftJis, "\xA0", 1, 0},
      {TerminalCharset::kShiftJis, "\xFD", 1, 0},
      {TerminalCharset::kAscii, "\xE9q", 1, 0},
      {TerminalCharset::kAscii, "\xC2\xA5", 1, 0},
      {TerminalCharset::kUnnamed, "\xC3\xA9", 1, 0},
  };
  for (const Row& row : rows) {
    const TypedCharacter have = FirstTypedCharacter(row.charset, row.bytes);
    EXPECT_EQ(have.length, row.length) << static_cast<int>(row.charset) << " " << row.bytes;
    EXPECT_EQ(have.codePoint, row.codePoint) << static_cast<int>(row.charset) << " " << row.bytes;
  }
}

}  // namespace
}  // namespace host
