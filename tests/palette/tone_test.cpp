// Tone and fades: what reaches the palette registers, in which order and
// with which waits, read from the hardware trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "picture_state.h"
#include "resident_palette.h"
#include "test_host.h"
#include "tone.h"

namespace {

class ToneTest : public ::testing::Test {
 protected:
  // Both are globals that outlive a test. Clearing them gives a black palette and no resident
  // block, whatever ran before.
  ToneTest() {
    currentPicture = {};
    residentPalette = {};
  }

  // With one value in every byte, all 48 registers must show the same level, and a single number
  // describes the result.
  void FillPalette(uint8_t byte) {
    for (uint8_t& b : currentPicture.palette.bytes) b = byte;
  }
  // Every register level, green, red, blue for colours 0 to 15.
  std::vector<int> Registers() {
    std::vector<int> levels;
    for (const auto& entry : test.machine().graphics.palette) levels.insert(levels.end(), entry.begin(), entry.end());
    return levels;
  }
  // What the registers hold at full tone: they are four bits wide and take the upper half of a
  // palette byte.
  std::vector<int> HighNibbles(const uint8_t* bytes) {
    std::vector<int> levels;
    for (int i = 0; i < 48; ++i) levels.push_back(bytes[i] >> 4);
    return levels;
  }

  // The fade tests call this once per row with the same path and rely on the file starting afresh,
  // as Events reads it from the top.
  void StartTrace() { ASSERT_TRUE(test.machine().trace.Open((dir.path() + "/trace.jsonl").c_str())); }
  // The trace as short words: "palette:<48 hex digits>", "bios:<ah>",
  // "delay:<ms>", "vsync".
  std::vector<std::string> Events() {
    // Lines still held in a buffer would be missing from the file read below.
    test.machine().trace.Flush();
    std::ifstream in(dir.path() + "/trace.jsonl");
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
      const std::string ev = Field(line, "ev");
      if (ev == "palette") events.push_back("palette:" + Field(line, "regs"));
      if (ev == "bios") events.push_back("bios:" + Field(line, "ah"));
      if (ev == "delay") events.push_back("delay:" + Field(line, "ms"));
      if (ev == "vsync") events.push_back("vsync");
    }
    return events;
  }
  // Just enough JSON for the trace's flat lines: a quoted value runs to the next quote, a bare one
  // to the comma or brace. For "ms" in {"ev":"delay","ms":150} it gives 150, and for an absent
  // name an empty string. Escaped quotes are not handled.
  static std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    size_t at = line.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
    return line.substr(at, line.find_first_of(",}", at) - at);
  }
  // The level indexes the digit string, so it must lie between 0 and 15.
  static std::string Regs(int level) { return "palette:" + std::string(48, "0123456789ABCDEF"[level]); }

  testing_host::TestMachine test;
  mag_fixture::FixtureDir dir;
};

TEST_F(ToneTest, SetToneScalesEveryByteAndTruncates) {
  const struct {
    uint8_t byte;
    int16_t tone;
    // The high four bits of byte * tone / 100, rounded down. FFh at 50 gives 127, which is 7Fh and
    // so level 7; 10h at 99 gives 15 and so level 0.
    int wantLevel;
  } rows[] = {
      {0xF0, 50, 7}, {0xFF, 50, 7}, {0xF0, 40, 6}, {0xFF, 40, 6}, {0x80, 50, 4},
      {0xFF, 100, 15}, {0xFF, 0, 0}, {0x0F, 100, 0}, {0x10, 99, 0}, {0xFF, 1, 0},
  };
  for (const auto& row : rows) {
    FillPalette(row.byte);
    SetTone(row.tone);
    // The int conversion prints the byte as a number; a uint8_t would come out as a character.
    EXPECT_EQ(Registers(), std::vector<int>(48, row.wantLevel))
        << "byte " << int{row.byte} << " at tone " << row.tone << ": want level " << row.wantLevel;
  }
}

TEST_F(ToneTest, SetToneStartsFromTheCurrentPaletteEachTime) {
  const mag_fixture::PaletteBytes palette = mag_fixture::DistinctPalette();
  std::copy(palette.begin(), palette.end(), currentPicture.palette.bytes);
  SetTone(50);
  const std::vector<int> once = Registers();
  // Had the first call scaled the stored palette in place, this one would halve it again and a
  // level of 7 would drop to 3.
  SetTone(50);
  EXPECT_EQ(Registers(), once);
  SetTone(100);
  EXPECT_EQ(Registers(), HighNibbles(palette.data()));
  // Guards the stored bytes themselves, including the low nibbles that the registers cannot show.
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), currentPicture.palette.bytes));
}

TEST_F(ToneTest, SetToneRecordsTheToneOnlyInAFoundBlock) {
  test.machine().dos.InstallResidentPaletteKeeper();
  const platform::FarPointer keeper = test.machine().dos.ResidentPaletteKeeper();
  auto block = [&] {
    std::vector<uint8_t> bytes;
    for (uint16_t i = 0; i < 80; ++i) bytes.push_back(PeekByte({keeper.segment, i}));
    return bytes;
  };
  // 77 is none of the tones used below, so any store to this byte is visible.
  PokeByte({keeper.segment, 10}, 77);
  SetTone(50);  // no block found yet: nothing stored
  EXPECT_EQ(PeekByte({keeper.segment, 10}), 77);

  residentPalette = keeper;
  for (int16_t tone : {100, 0, 50}) {
    // Taken before the call and changed only at the tone byte, so the comparison also catches a
    // write to the palette at 16 to 63 or to the bytes around it.
    std::vector<uint8_t> want = block();
    want[10] = static_cast<uint8_t>(tone);
    SetTone(tone);
    EXPECT_EQ(block(), want) << "tone " << tone;
  }
}

TEST_F(ToneTest, SetToneBeforeAnyPictureWritesBlack) {
  // Even full tone leaves the zeroed palette of the fixture black.
  SetTone(100);
  EXPECT_EQ(Registers(), std::vector<int>(48, 0));
}

// Register levels of each fade step for one palette byte: k = 1 to 7, then
// the full palette.
struct FadeRow {
  uint8_t byte;
  int levels[8];
};
// Step k shows the high four bits of byte * k / 8, rounded down. C0h at k = 3 gives 72, which is
// 48h and so level 4. 10h reaches only 14 at k = 7, so its level 1 appears with the full palette
// alone.
constexpr FadeRow kFadeRows[] = {
    {0xFF, {1, 3, 5, 7, 9, 11, 13, 15}}, {0xF0, {1, 3, 5, 7, 9, 11, 13, 15}}, {0xC0, {1, 3, 4, 6, 7, 9, 10, 12}},
    {0x80, {1, 2, 3, 4, 5, 6, 7, 8}},    {0x10, {0, 0, 0, 0, 0, 0, 0, 1}},    {0x0F, {0, 0, 0, 0, 0, 0, 0, 0}},
};

TEST_F(ToneTest, FadeInStepsUpFromBlackAfterEachRetrace) {
  for (const FadeRow& row : kFadeRows) {
    FillPalette(row.byte);
    // Switched off first, so that the check after the fade proves that FadeIn itself turned the
    // display on.
    test.machine().graphics.graphicsShown = false;
    StartTrace();
    FadeIn();
    // Black must be in the registers before the display comes on, or the picture would flash up at
    // full brightness.
    std::vector<std::string> want = {Regs(0), "bios:40"};
    for (int k = 1; k <= 7; ++k) {
      want.insert(want.end(), {"delay:150", "vsync", Regs(row.levels[k - 1])});
    }
    // The full palette follows step 7 at once, with no delay or retrace between them.
    want.push_back(Regs(row.levels[7]));
    EXPECT_EQ(Events(), want) << "byte " << int{row.byte};
    EXPECT_TRUE(test.machine().graphics.graphicsShown);
    EXPECT_EQ(currentPicture.palette.bytes[47], row.byte);
  }
}

TEST_F(ToneTest, FadeOutStepsDownToBlackAndKeepsThePalette) {
  for (const FadeRow& row : kFadeRows) {
    FillPalette(row.byte);
    StartTrace();
    FadeOut();
    // The fade starts by writing the full palette and switching the display on, whatever was set
    // before.
    std::vector<std::string> want = {Regs(row.levels[7]), "bios:40"};
    for (int k = 7; k >= 1; --k) want.insert(want.end(), {"delay:150", "vsync", Regs(row.levels[k - 1])});
    // Black has a delay and a retrace of its own, unlike the last write of FadeIn.
    want.insert(want.end(), {"delay:150", "vsync", Regs(0)});
    EXPECT_EQ(Events(), want) << "byte " << int{row.byte};
    EXPECT_EQ(Registers(), std::vector<int>(48, 0));
    // Only the registers were dimmed; the stored palette still holds the colours, so a plain
    // SetTone restores them.
    SetTone(100);
    EXPECT_EQ(Registers(), std::vector<int>(48, row.byte >> 4)) << "the picture comes back";
  }
}

}  // namespace
