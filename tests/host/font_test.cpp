/*
 * Checks that character codes get the glyphs they should, that missing fonts show as a visible box
 * with a message, and that the PCF reader refuses damaged input. The first three tests read the
 * one shared font and so need the fonts installed on the machine; the next two build fonts of
 * their own from chosen paths, some of which do not exist. A missing glyph is found by comparing
 * with the placeholder, a blank or solid one by counting lit dots. Building a font with files
 * missing writes warnings to stderr, so those tests capture it around the construction.
 */
#include "font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pcf_reader.h"

namespace {

using host::Font;

// Each row is a bit mask, so the set bits summed over the rows are the lit dots.
int DotCount(const host::FullGlyph& glyph) {
  int count = 0;
  for (uint16_t row : glyph) count += __builtin_popcount(row);
  return count;
}

// Rows here are eight dots wide, so a solid glyph of 16 rows counts 8 * 16 = 128.
int DotCount(const host::HalfGlyph& glyph) {
  int count = 0;
  for (uint8_t row : glyph) count += __builtin_popcount(row);
  return count;
}

TEST(Font, FullWidthCharactersHaveTheirGlyphs) {
  const struct {
    uint16_t jis;
    const char* what;
  } cases[] = {
      {0x3441, "漢"}, {0x2523, "テ"}, {0x2823, "┌ (JIS row 8)"}, {0x2821, "─ (JIS row 8)"},
      {0x2D21, "① (NEC row 13)"}, {0x2D35, "Ⅰ (NEC row 13)"}, {0x2121, "the ideographic space"},
  };
  for (const auto& c : cases) {
    const host::FullGlyph& glyph = Font::Shared().Full(c.jis);
    EXPECT_NE(glyph, Font::FullPlaceholder()) << c.what << " has no glyph";
    // The ideographic space is exempt: it must differ from the placeholder like the others, yet
    // its glyph has no dots.
    if (c.jis != 0x2121) {
      EXPECT_GT(DotCount(glyph), 8) << c.what;
    }
  }
  EXPECT_EQ(DotCount(Font::Shared().Full(0x2121)), 0) << "the ideographic space is blank";
  EXPECT_NE(Font::Shared().Full(0x3441), Font::Shared().Full(0x3442)) << "two kanji look the same";
}

TEST(Font, CodesWithoutAGlyphShowTheHollowBox) {
  // Row 15 (2Fh) is unassigned in JIS X 0208; the other three codes have at least one byte outside
  // 21h-7Eh and so name no cell.
  for (const uint16_t jis : {0x2F21, 0x7F7F, 0x0041, 0x2180}) {
    EXPECT_EQ(Font::Shared().Full(jis), Font::FullPlaceholder()) << "JIS " << std::hex << jis;
  }
  // The box must have dots of its own: a blank placeholder would pass the comparisons above and
  // leave a missing character invisible.
  EXPECT_GT(DotCount(Font::FullPlaceholder()), 20);
  for (const int code : {0x01, 0x7F, 0xFD, 0xFF}) {
    EXPECT_EQ(Font::Shared().Half(static_cast<uint8_t>(code)), Font::HalfPlaceholder()) << "code " << code;
  }
  EXPECT_GT(DotCount(Font::HalfPlaceholder()), 10);
}

TEST(Font, HalfWidthSetHasLettersKatakanaYenAndGraphics) {
  const Font& font = Font::Shared();
  // The codes stay int so that a failure prints a number; a uint8_t would print as a character.
  for (const int code : {int{'A'}, int{'z'}, int{'0'}, 0x5C, 0xB1, 0xDF, 0x1C, 0x80, 0x8F, 0x98, 0xE0, 0xE8, 0xF1, 0xF7}) {
    const host::HalfGlyph& glyph = font.Half(static_cast<uint8_t>(code));
    EXPECT_NE(glyph, Font::HalfPlaceholder()) << "code " << code;
    EXPECT_GT(DotCount(glyph), 3) << "code " << code;
  }
  EXPECT_EQ(DotCount(font.Half(0x20)), 0);
  EXPECT_EQ(DotCount(font.Half(0x00)), 0);
  EXPECT_EQ(DotCount(font.Half(0x87)), 8 * 16) << "the full block";
  EXPECT_EQ(DotCount(font.Half(0x83)), 8 * 8) << "the lower half block";
  EXPECT_NE(font.Half(0x1C), font.Half(0x1D)) << "right and left arrows";
}

TEST(Font, MissingFontFilesGivePlaceholdersNotNothing) {
  testing::internal::CaptureStderr();
  // Three font paths, then the two package names, which come back in the text of Problem() below.
  const Font font({"/nonexistent/a.pcf.gz", "/nonexistent/b.pcf.gz", "/nonexistent/c.hex", "bitmap-fonts", "unicode-font"});
  EXPECT_EQ(font.Full(0x3441), Font::FullPlaceholder());
  EXPECT_EQ(font.Half('A'), Font::HalfPlaceholder());
  EXPECT_EQ(DotCount(font.Half(0x87)), 8 * 16) << "graphic characters need no font file";
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_NE(warnings.find("/nonexistent/a.pcf.gz"), std::string::npos) << warnings;
  EXPECT_EQ(font.Problem(), "fonts missing, text shows as boxes (install bitmap-fonts and unicode-font)");
}

// Unifont stands in for a missing bitmap font, so text turns to boxes only
// when a bitmap font and Unifont are both missing; but whatever font is
// missing, the viewer says which and names the package to install (apt
// leaves out the recommended Shinonome with --no-install-recommends).
TEST(Font, NamesEveryMissingFontAndItsPackage) {
  // Starting from the installed set keeps its package names, which the expected messages quote; a
  // row then replaces only the paths of the fonts it lacks.
  const host::FontFiles installed = host::InstalledFontFiles();
  struct Row {
    const char* what;
    bool full, half, unifont;  // which files are there
    const char* problem;       // "" for none
    bool boxes;                // whether plain letters turn to boxes
  };
  // Either bitmap font missing is enough for the PC-98 message. In the fifth row the full-width
  // font is there, but both sources of half-width letters are gone, so 'A' turns to a box.
  const Row rows[] = {
      {"all", true, true, true, "", false},
      {"no Unifont", true, true, false, "Unifont missing, rare characters show as boxes (install unifont)", false},
      {"no half-width bitmaps", true, false, true, "PC-98 font missing, text drawn with Unifont (install xfonts-shinonome)",
       false},
      {"no Shinonome", false, false, true, "PC-98 font missing, text drawn with Unifont (install xfonts-shinonome)", false},
      {"no half-width bitmaps, no Unifont", true, false, false,
       "fonts missing, text shows as boxes (install xfonts-shinonome and unifont)", true},
      {"nothing", false, false, false, "fonts missing, text shows as boxes (install xfonts-shinonome and unifont)", true},
  };
  testing::internal::CaptureStderr();
  for (const Row& row : rows) {
    host::FontFiles files = installed;
    if (!row.full) files.fullWidthPcf = "/nonexistent/full.pcf.gz";
    if (!row.half) files.halfWidthPcf = "/nonexistent/half.pcf.gz";
    if (!row.unifont) files.unicodeHex = "/nonexistent/unifont.hex";
    const Font font(files);
    EXPECT_EQ(font.Problem(), row.problem) << row.what;
    if (row.boxes) {
      EXPECT_EQ(font.Half('A'), Font::HalfPlaceholder()) << row.what;
    } else {
      EXPECT_NE(font.Half('A'), Font::HalfPlaceholder()) << row.what;
    }
  }
  // Ends the capture begun before the loop and drops its text; the rows judge Problem() alone.
  testing::internal::GetCapturedStderr();
}

// Cut-off and damaged copies of a real font are refused with a reason, never
// read out of bounds.
TEST(PcfReader, RefusesDamagedFiles) {
  std::string bytes;
  {
    // Unpacked first, so that the cuts below fall in the PCF data and not in the gzip stream.
    FILE* pipe = popen("gzip -dc /usr/share/fonts/X11/misc/shnm8x16r.pcf.gz", "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, count);
    pclose(pipe);
  }
  // popen succeeds even when gzip finds no font, so an empty result has to stop the test here;
  // bytes.size() - 200 below would also wrap round for a shorter file.
  ASSERT_GT(bytes.size(), 1000u);
  const std::string path = (std::filesystem::temp_directory_path() / "zedezo_damaged_font.pcf").string();
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before the reader opens it.
  auto readCopy = [&](const std::string& copy, std::string* error) {
    std::ofstream(path, std::ios::binary) << copy;
    host::PcfFont font;
    return host::ReadPcfFont(path, &font, error);
  };
  std::string error;
  // The undamaged copy must read first, or the refusals below would prove nothing about the
  // damage.
  EXPECT_TRUE(readCopy(bytes, &error)) << error;
  for (const size_t length : {size_t{0}, size_t{3}, size_t{8}, size_t{100}, bytes.size() / 2, bytes.size() - 200}) {
    // Cleared so that the reason given for the previous cut cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(readCopy(bytes.substr(0, length), &error)) << "cut at " << length;
    EXPECT_FALSE(error.empty()) << "cut at " << length;
  }
  std::string scrambled = bytes;
  for (size_t i = 8; i < 8 + 16 * 9; i += 16) scrambled[i + 12] = '\x7F';  // every table offset far off
  EXPECT_FALSE(readCopy(scrambled, &error));
  std::filesystem::remove(path);
}

}  // namespace
