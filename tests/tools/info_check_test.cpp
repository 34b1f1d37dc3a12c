// mag info and mag check on fixtures: a file per screen-mode bit and per
// oddity, the comment made visible, and the exit statuses of batches.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "check.h"
#include "codec_fixtures.h"
#include "encoder.h"
#include "info.h"
#include "mag_fixture.h"

namespace magtool {
using namespace codec;
namespace {

using mag_fixture::MagParts;

// The file that the other tests damage or alter, still in parts so that one field can change
// before Serialise joins them. At 64 x 16 it has 8 columns of 8 pixels on 16 lines, 128 flag A
// bits, hence the 16 bytes of flag A that later tests expect.
MagParts GoodParts() {
  mag_fixture::Picture picture = mag_fixture::Gradient(64, 16);
  picture.comment = "TEST";
  return mag_fixture::EncodeParts(picture);
}

// Writes the bytes to a temporary file and runs info on it, with the options ahead of the path.
// The status must be 0, so this suits files that info can read, odd or not. A failure is recorded
// but the text is still returned.
std::string InfoText(const std::vector<uint8_t>& bytes, const std::vector<std::string>& options = {}) {
  mag_fixture::FixtureDir dir;
  std::vector<std::string> args = options;
  args.push_back(dir.Write("PIC.MAG", bytes));
  std::ostringstream out, err;
  EXPECT_EQ(RunInfo(args, out, err), 0) << err.str();
  return out.str();
}

TEST(InfoTest, NamesEachScreenModeBit) {
  struct Case {
    uint8_t mode;
    const char* want;
  };
  // Each text ends in a newline, so an extra item on the line makes the match fail: mode 00h must
  // not also mention a digital palette. 48h sets bits 3 and 6, which have no name and are listed
  // by number.
  const Case cases[] = {
      {0x00, "screen mode  00h: 400-line, 16-colour\n"},
      {0x01, "screen mode  01h: 200-line, 16-colour\n"},
      {0x02, "screen mode  02h: 400-line, 8-colour\n"},
      {0x04, "screen mode  04h: 400-line, 16-colour, digital palette\n"},
      {0x07, "screen mode  07h: 200-line, 8-colour, digital palette\n"},
      {0x48, "screen mode  48h: 400-line, 16-colour, bit 3 (unknown), bit 6 (unknown)\n"},
  };
  for (const Case& c : cases) {
    MagParts parts = GoodParts();
    parts.header.screenMode = c.mode;
    const std::string text = InfoText(mag_fixture::Serialise(parts));
    EXPECT_NE(text.find(c.want), std::string::npos) << "have\n" << text << "want " << c.want;
  }
  // One byte a pixel, 16 x 4 of them. Finding entry 255, the last, shows that the palette listing
  // does not stop at 16 colours.
  std::vector<uint8_t> pixels(16 * 4, 7);
  const std::string text = InfoText(codec_test::Make256(16, 4, pixels));
  EXPECT_NE(text.find("screen mode  80h: 400-line, 256-colour\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 255 #FF007F"), std::string::npos) << "all 256 palette entries are listed\n" << text;
}

TEST(InfoTest, ShowsLayoutAndCommentOfAGoodFile) {
  MagParts parts = GoodParts();
  parts.comment = "PC98 \x1b[31m\x93\xe4";  // ESC sequence and 謎 in Shift-JIS
  parts.header.machineCode = 0x88;
  parts.header.machineFlags = 0x40;
  const std::string text = InfoText(mag_fixture::Serialise(parts));
  // The corners are inclusive, so a width of 64 from 0 ends at 63. Flag A's offset of 80 counts
  // from the start of the header and not of the file, so the length of the comment does not move
  // it.
  for (const char* want : {"comment      \"PC98 \xe2\x90\x9b[31m\xe8\xac\x8e\"\n",  // ␛ and 謎 in UTF-8
                           "machine      code 88h, flags 40h\n", "picture      (0, 0)-(63, 15), 64 x 16 pixels\n",
                           "flag A       offset 80, 16 bytes (the picture uses 16)\n"}) {
    EXPECT_NE(text.find(want), std::string::npos) << "have\n" << text << "want " << want;
  }
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "a control byte reached the output";
}

// The quote in the comment must come out escaped or the JSON would break. The control byte yields
// a finding with fault false, and passesCheck stays true beside it: a note does not fail a file.
TEST(InfoTest, JsonCarriesTheSameFacts) {
  MagParts parts = GoodParts();
  parts.header.screenMode = 0x01;
  parts.comment = "A\"B\x1b";
  const std::string json = InfoText(mag_fixture::Serialise(parts), {"--json"});
  for (const char* want : {"[{\"file\": ", "\"readable\": true", "\"passesCheck\": true", "\"comment\": \"A\\\"B\\u001B\"",
                           "\"lines200\": true", "\"colours256\": false", "\"width\": 64, \"height\": 16",
                           "\"flagA\": {\"offset\": 80, \"length\": 16, \"used\": 16}", "\"findings\": [{\"fault\": false, \"text\": \"the comment holds control bytes"}) {
    EXPECT_NE(json.find(want), std::string::npos) << "have\n" << json << "want " << want;
  }
}

// One row a way a file can be odd: the change to a good file, the finding
// wanted, and whether `check` must fail it.
TEST(FindingsTest, NamesEachOddity) {
  struct Case {
    const char* name;
    std::function<void(MagParts&)> change;
    const char* want;
    bool fault;
  };
  // Rows that call SetOffsets bring the header into line with the resized areas, so the shortage
  // itself is what gets found. Rows that leave it out make the header contradict the data. An
  // area's length follows from the offsets: setting pixelOffset to flagBOffset leaves flag B 0
  // bytes, and moving both later offsets up by 10000h stretches flag A from 16 to 65552. The edge
  // rows keep the picture's size: x 600 to 663 is still 8 columns, but passes 639, the last pixel
  // of a 640-wide screen.
  const Case cases[] = {
      {"gap before flag A", [](MagParts& p) { p.gap = {0, 0, 0, 0}; mag_fixture::SetOffsets(p); },
       "the header puts flag A at offset 84", true},
      {"flag A short", [](MagParts& p) { p.flagA.resize(8); mag_fixture::SetOffsets(p); },
       "flag A holds 8 bytes, the picture needs 16", true},
      {"flag B empty while flag A sets bits", [](MagParts& p) { p.header.pixelOffset = p.header.flagBOffset; },
       "flag B holds 0 bytes", true},
      {"flag B short", [](MagParts& p) { p.flagB.resize(p.flagB.size() - 3); mag_fixture::SetOffsets(p); },
       "flag B holds", true},
      {"pixel data cut short", [](MagParts& p) { p.pixels.resize(p.pixels.size() - 10); },
       "the pixel data holds", true},
      {"data after the end", [](MagParts& p) { p.pixels.resize(p.pixels.size() + 6, 0); },
       "the pixel data holds 6 bytes the picture does not use", false},
      {"flag area over 64 KiB", [](MagParts& p) { p.header.flagBOffset += 0x10000; p.header.pixelOffset += 0x10000; },
       "64 KiB or longer", true},
      {"offsets out of order", [](MagParts& p) { p.header.flagBOffset = 40; },
       "out of order", true},
      {"empty picture", [](MagParts& p) { p.header.x1 = 0; p.header.x0 = 9; }, "the picture is empty", true},
      {"too wide to lay out", [](MagParts& p) { p.header.x1 = 1100; }, "138 columns of 8 pixels wide", true},
      {"past the right edge", [](MagParts& p) { p.header.x0 = 600; p.header.x1 = 663; }, "right edge", true},
      {"200 lines, below line 199",
       [](MagParts& p) { p.header.screenMode = 1; p.header.y0 = 190; p.header.y1 = 205; },
       "below the screen's last line (y1 = 205, screen 200 lines)", true},
      {"flagBSize wrong", [](MagParts& p) { p.header.flagBSize = 9999; }, "flagBSize says 9999", false},
      {"unknown mode bits", [](MagParts& p) { p.header.screenMode = 0x20; }, "bits 3 to 6", false},
      {"control bytes in the comment", [](MagParts& p) { p.comment = "\x1b[2J"; }, "control bytes", false},
  };
  // One change may cause several findings, so the wanted text is searched for among them all, and
  // the fault flag is compared on the matching ones alone. The full list is gathered for the
  // failure message.
  for (const Case& c : cases) {
    MagParts parts = GoodParts();
    c.change(parts);
    const std::vector<Finding> findings = FindingsOf(codec_test::Parse(mag_fixture::Serialise(parts)));
    bool found = false;
    std::string all;
    for (const Finding& finding : findings) {
      all += (finding.fault ? "fault: " : "note: ") + finding.text + "\n";
      if (finding.text.find(c.want) != std::string::npos) {
        found = true;
        EXPECT_EQ(finding.fault, c.fault) << c.name << ": " << finding.text;
      }
    }
    EXPECT_TRUE(found) << c.name << ": have\n" << all << "want " << c.want;
  }
}

TEST(FindingsTest, GoodFilesHaveNone) {
  EXPECT_TRUE(FindingsOf(codec_test::Parse(mag_fixture::Serialise(GoodParts()))).empty());
  // The far corner lands on the last line: 391 + 9 - 1 = 399. The left edge at 13 is not a
  // multiple of 8, so the picture starts inside column 1 and ends at x = 49 in column 6. Neither
  // may count as odd.
  mag_fixture::Picture shifted = mag_fixture::Gradient(37, 9);
  shifted.x0 = 13;
  shifted.y0 = 391;
  EXPECT_TRUE(FindingsOf(codec_test::Parse(mag_fixture::EncodeMag(shifted))).empty());
}

// Looser than the test above: the encoder's files may draw notes, but no fault.
TEST(FindingsTest, TheEncodersFilesHaveNoFault) {
  for (const codec_test::NamedPicture& trip : codec_test::EncoderPictures()) {
    const MagFile file = codec_test::Parse(EncodeMag(codec_test::InputOf(trip.picture)));
    for (const Finding& finding : FindingsOf(file)) {
      EXPECT_FALSE(finding.fault) << trip.name << ": " << finding.text;
    }
  }
}

// Info reads such a file with status 0, as NamesEachScreenModeBit shows, yet its findings must
// open with a fault. The ASSERT guards the access to findings[0].
TEST(FindingsTest, RefusesEveryTwoHundredFiftySixColourFile) {
  std::vector<uint8_t> pixels(8 * 2, 3);
  const std::vector<Finding> findings = FindingsOf(codec_test::Parse(codec_test::Make256(8, 2, pixels)));
  ASSERT_FALSE(findings.empty());
  EXPECT_TRUE(findings[0].fault);
  EXPECT_NE(findings[0].text.find("256-colour"), std::string::npos) << findings[0].text;
}

// What the flags need, walked one bit at a time over the whole picture as
// the decoder reads it: flag A bits past the area read 0, and so do flag B
// bytes past its end.
FlagNeeds NeedsBitByBit(const MagFile& file, const DataAreas& areas) {
  const Geometry geometry = GeometryOfFile(file);
  FlagNeeds needs;
  // Returns zero needs for an empty picture. The check comes before the conversion to uint64_t,
  // where a negative column count would become a huge one.
  if (geometry.columns <= 0 || geometry.lines <= 0) return needs;
  const uint64_t columns = geometry.columns;
  // Rounded up to whole bytes: 13 columns on 33 lines are 429 bits, which need 54 bytes.
  needs.flagABytes = (columns * geometry.lines + 7) / 8;
  // Kept from line to line and never cleared: a column whose flag A bit is 0 repeats the flag of
  // the line above, and a set bit changes that flag by XOR.
  std::vector<uint8_t> flagLine(columns, 0);
  // The bit counter runs on across lines, since the lines of flag A are not padded to whole bytes.
  uint64_t bit = 0, literals = 0;
  for (int line = 0; line < geometry.lines; ++line) {
    for (uint64_t col = 0; col < columns; ++col, ++bit) {
      // The highest bit comes first: bit 10 is mask 20h in byte 1. The length is compared before
      // the byte is read, which keeps the access inside the area.
      const bool set = bit / 8 < areas.flagA.length && (file.bytes[areas.flagA.start + bit / 8] & (0x80 >> bit % 8));
      if (!set) continue;
      // flagBBytes is both the count and the read position. Past the end of the area the XOR with
      // 0 changes nothing, but the count still rises, so the result is what the picture needs and
      // not what the file holds.
      flagLine[col] ^= needs.flagBBytes < areas.flagB.length ? file.bytes[areas.flagB.start + needs.flagBBytes] : 0;
      ++needs.flagBBytes;
    }
    // A flag byte holds two 4-bit flags, and a zero one means literal pixels: 03h adds one, 00h
    // adds two. The whole line is counted after its flags are updated, because columns left
    // unchanged use pixel data too.
    for (uint8_t flag : flagLine) literals += ((flag >> 4) == 0) + ((flag & 15) == 0);
  }
  // A literal is four pixels of 4 bits each, so 2 bytes.
  needs.pixelBytes = 2 * literals;
  return needs;
}

// Checks NeedsOf in two ways: on whole files against the sizes of the areas the fixture encoder
// wrote, and on shortened files, where no such sizes exist, against NeedsBitByBit.
TEST(NeedsTest, AreWhatTheEncoderWroteAndWhatABitByBitWalkFinds) {
  struct Case {
    mag_fixture::Picture picture;
    uint16_t x0;
  };
  // Pictures whose lines of columns end inside a flag A byte (a width of 100
  // from x0 = 4 takes 13 columns), and lines of one column.
  const Case cases[] = {
      {mag_fixture::Gradient(64, 16), 0},  {mag_fixture::Gradient(100, 33), 4}, {mag_fixture::Noise(100, 7, 3), 4},
      {mag_fixture::Noise(8, 41, 5), 8},   {mag_fixture::Filled(640, 3, 9), 0},  {mag_fixture::Gradient(17, 1), 0},
  };
  for (const Case& c : cases) {
    mag_fixture::Picture picture = c.picture;
    picture.x0 = c.x0;
    const MagParts parts = mag_fixture::EncodeParts(picture);
    const std::vector<uint8_t> bytes = mag_fixture::Serialise(parts);
    const MagFile file = codec_test::Parse(bytes);
    const DataAreas areas = AreasOf(file);
    const FlagNeeds needs = NeedsOf(file, areas);
    EXPECT_EQ(needs.flagBBytes, parts.flagB.size()) << picture.width << " x " << picture.height;
    EXPECT_EQ(needs.pixelBytes, parts.pixels.size()) << picture.width << " x " << picture.height;
    // Cut short inside each area: the bits and bytes past the end read 0.
    for (const size_t keep : {areas.flagA.start + areas.flagA.length / 2, areas.flagB.start + areas.flagB.length / 3,
                              areas.flagB.start + 1, areas.flagA.start + 1}) {
      MagFile cut = codec_test::Parse(bytes);
      // Cut after parsing, so the header still carries the offsets of the whole file while the
      // data behind them is gone.
      cut.bytes.resize(keep);
      // The areas must be worked out again from the shortened file: both walks trust the lengths,
      // and the old ones would lead NeedsBitByBit past the end of the bytes.
      const DataAreas cutAreas = AreasOf(cut);
      const FlagNeeds have = NeedsOf(cut, cutAreas), want = NeedsBitByBit(cut, cutAreas);
      EXPECT_EQ(have.flagABytes, want.flagABytes) << picture.width << " x " << picture.height << " cut at " << keep;
      EXPECT_EQ(have.flagBBytes, want.flagBBytes) << picture.width << " x " << picture.height << " cut at " << keep;
      EXPECT_EQ(have.pixelBytes, want.pixelBytes) << picture.width << " x " << picture.height << " cut at " << keep;
    }
  }
}

TEST(ParseTest, RefusesWhatIsNoMagFile) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* want;
  };
  MagParts noEnd = GoodParts();
  noEnd.commentEnd = false;
  noEnd.comment = "no end";
  std::vector<uint8_t> cut = mag_fixture::Serialise(GoodParts());
  // 8 bytes of signature, then 5 for "TEST" and the 1Ah that ends it, then 20 bytes of header, too
  // few for a whole one. A different comment in GoodParts would shift this cut.
  cut.resize(8 + 5 + 20);
  MagParts older = GoodParts();
  older.signature = "MAKI01A ";
  // The wanted texts differ, so a file refused for the wrong reason fails the test too. The "no
  // 1Ah" row has a complete 8-byte signature, which takes the parser past that check and into a
  // comment that never ends.
  const Case cases[] = {
      {"empty", {}, "not a MAG file"},
      {"MAKI01", mag_fixture::Serialise(older), "older MAKI01"},
      {"no 1Ah", std::vector<uint8_t>{'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'x'}, "inside the comment"},
      {"header cut", cut, "inside the header"},
  };
  for (const Case& c : cases) {
    MagFile file;
    std::string error;
    EXPECT_FALSE(ParseMagFile(c.bytes, &file, &error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": have " << error << ", want " << c.want;
  }
}

TEST(CheckTest, ExitStatusFollowsTheBatch) {
  mag_fixture::FixtureDir dir;
  const std::string good = dir.Write("GOOD.MAG", mag_fixture::Serialise(GoodParts()));
  MagParts broken = GoodParts();
  // 4 of the 16 bytes needed. SetOffsets then moves the later areas up, so the shortage is the one
  // finding, as the exact output at the end of this test requires.
  broken.flagA.resize(4);
  mag_fixture::SetOffsets(broken);
  const std::string bad = dir.Write("BAD.MAG", mag_fixture::Serialise(broken));
  const std::string missing = dir.path() + "/NONE.MAG";
  struct Case {
    std::vector<std::string> args;
    int want;
  };
  // The status is 0 when every file passes, 1 when at least one passes and another does not, and 2
  // when none does. A file that is not there counts like a failing one: {bad, good, missing} gives
  // 1, {bad, missing} gives 2. An empty list or an unknown option also gives 2, and --help gives
  // 0.
  const Case cases[] = {
      {{good}, 0}, {{good, good}, 0}, {{good, bad}, 1}, {{bad, good, missing}, 1}, {{bad}, 2},
      {{bad, missing}, 2}, {{}, 2}, {{"--bogus", good}, 2}, {{"--help"}, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const int status = RunCheck(c.args, out, err);
    EXPECT_EQ(status, c.want) << "have " << status << ", want " << c.want << "\n" << out.str() << err.str();
  }
  std::ostringstream out, err;
  RunCheck({good, bad}, out, err);
  // Compared as a whole, which pins the order of the files as given, the single line for a good
  // file, and the two-space indent of findings under a failing one.
  EXPECT_EQ(out.str(), good + ": ok\n" + bad + ": fails\n  flag A holds 4 bytes, the picture needs 16\n");
}

}  // namespace
}  // namespace magtool
