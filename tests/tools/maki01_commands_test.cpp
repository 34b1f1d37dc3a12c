// What mag check and mag info say of MAKI01 pictures: each damage and
// oddity named, and the file described in text and JSON.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "info.h"
#include "maki01_file.h"
#include "maki_fixture.h"

namespace magtool {
using namespace codec;
namespace {

using maki_fixture::Kind;
using maki_fixture::MakiParts;

// A failed parse marks the calling test as failed but does not stop it: a function that returns a
// value cannot use ASSERT_TRUE, so the caller goes on with whatever the file then holds.
MakiFile ParseMaki(const std::vector<uint8_t>& bytes) {
  MakiFile file;
  std::string error;
  EXPECT_TRUE(ParseMakiFile(bytes, &file, &error)) << error;
  return file;
}

// Takes the picture by value, so the caller's own stays as it was. Only the top left corner is set
// here; the pixels and the size are left alone.
mag_fixture::Picture At(mag_fixture::Picture picture, uint16_t x0, uint16_t y0) {
  picture.x0 = x0;
  picture.y0 = y0;
  return picture;
}

mag_fixture::Picture Lines200(mag_fixture::Picture picture) {
  picture.screenMode = 0x01;
  return picture;
}

// Goes through the parser, so a damage is judged from the bytes of a file and not from the parts
// it was built from.
std::vector<Finding> Findings(const std::vector<uint8_t>& bytes) { return FindingsOf(ParseMaki(bytes)); }

// The kind and the text must match in the same finding: the right words under a note do not count
// for a wanted fault.
bool HasFinding(const std::vector<Finding>& findings, bool fault, const std::string& text) {
  for (const Finding& finding : findings) {
    if (finding.fault == fault && finding.text.find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Describe(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) text += (finding.fault ? "fault: " : "note: ") + finding.text + "\n";
  return text;
}

// Each case changes one sound file and asks for two things: the named finding, and the right
// verdict for the file as a whole.
TEST(Maki01Test, CheckNamesEachDamageAndOddity) {
  const mag_fixture::Picture picture = mag_fixture::Gradient(64, 40);
  const MakiParts good = maki_fixture::EncodeParts(picture, Kind::kB);
  struct Case {
    const char* name;
    void (*change)(MakiParts&);
    bool fault;
    const char* want;
  };
  // A section cut short also loses the sections after it, as in a file that ends there: flag B cut
  // to 3 bytes leaves no pixel data. The picture past the right edge keeps its width of 64, from
  // 600 to 664, so it is its place that is wrong and not its size. Flag value 0100h sets bit 8,
  // one of bits 2 to 15.
  const Case cases[] = {
      {"whole", [](MakiParts&) {}, false, "the viewer shows MAG files only"},
      {"pixel data cut short", [](MakiParts& p) { p.pixels.resize(p.pixels.size() - 10); }, true,
       "the pixel data holds"},
      {"flag B cut short", [](MakiParts& p) { p.flagB.resize(3), p.pixels.clear(); }, true, "flag B holds 3 bytes"},
      {"flag A cut short", [](MakiParts& p) { p.flagABytes = 0, p.flagB.clear(), p.pixels.clear(); }, true,
       "flag A holds 0 bytes"},
      {"8-colour digital palette", [](MakiParts& p) { p.flags = 2; }, true, "8-colour digital palette"},
      {"empty", [](MakiParts& p) { p.y1 = p.y0; }, true, "the picture is empty"},
      {"larger than the screen", [](MakiParts& p) { p.x1 = 2000; }, true, "more than the 640 x 400"},
      {"past the right edge", [](MakiParts& p) { p.x0 = 600, p.x1 = 664; }, true, "right edge"},
      {"200-line and 400 lines tall", [](MakiParts& p) { p.flags = 1, p.y1 = 400; }, true, "below the screen"},
      {"unknown flag bits", [](MakiParts& p) { p.flags = 0x0100; }, false, "bits 2 to 15"},
      {"pixel sizes too small", [](MakiParts& p) { p.pixelBSize = 0; }, false, "the pixel data's sizes"},
      {"unused pixel data", [](MakiParts& p) { p.pixels.push_back(1); }, false, "1 byte the picture does not use"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that damages do not add up.
    MakiParts parts = good;
    c.change(parts);
    const std::vector<Finding> findings = Findings(maki_fixture::Serialise(parts));
    EXPECT_TRUE(HasFinding(findings, c.fault, c.want)) << c.name << ": want " << (c.fault ? "fault " : "note ")
                                                       << c.want << ", have\n"
                                                       << Describe(findings);
    // A case that wants a note must have no fault at all, while other notes may stand beside the
    // wanted one.
    bool anyFault = false;
    for (const Finding& finding : findings) anyFault = anyFault || finding.fault;
    EXPECT_EQ(anyFault, c.fault) << c.name << ":\n" << Describe(findings);
  }
}

TEST(Maki01Test, InfoDescribesTheFile) {
  mag_fixture::FixtureDir dir;
  MakiParts parts = maki_fixture::EncodeParts(Lines200(At(mag_fixture::Gradient(64, 20), 8, 4)), Kind::kB);
  parts.saver = "PC98 \x93\xfa\x96\x7b\x1A";  // 日本 in Shift-JIS, then the end mark
  const std::string path = dir.Write("PIC.MKI", maki_fixture::Serialise(parts));
  std::ostringstream out, err;
  EXPECT_EQ(RunInfo({path}, out, err), 0) << err.str();
  const std::string text = out.str();
  // The corner (8, 4) plus 64 x 20 gives the end (72, 24). Flag A's 1000 bytes for 640 x 400 come
  // to 256 pixels a byte, so these 1280 pixels use 5.
  for (const std::string want :
       {"  signature    MAKI01B (XOR filter 4 rows up)\n", "  saver        \"PC98 日本\"\n",
        "  extension    0001h: 200-line, 16-colour\n", "  picture      (8, 4)-(72, 24), 64 x 20 pixels\n",
        "  flag A       offset 96, 1000 bytes (the picture uses 5)\n"}) {
    EXPECT_NE(text.find(want), std::string::npos) << "want " << want << "have\n" << text;
  }
  std::ostringstream json;
  EXPECT_EQ(RunInfo({"--json", path}, json, err), 0);
  // JSON keeps the signature's trailing space, which the text form leaves out.
  for (const std::string want : {"\"signature\": \"MAKI01B \"", "\"saver\": \"PC98 日本\"", "\"lines200\": true",
                                 "\"passesCheck\": true", "\"width\": 64, \"height\": 20"}) {
    EXPECT_NE(json.str().find(want), std::string::npos) << "want " << want << "have\n" << json.str();
  }
}

}  // namespace
}  // namespace magtool
