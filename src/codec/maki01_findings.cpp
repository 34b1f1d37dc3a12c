/*
 * Judges a parsed MAKI01 picture and reports faults and remarks in one list. The shorter
 * FindingsOf works out the areas and needs and passes them to the longer one. That one checks the
 * geometry first and compares the areas only when the decoder accepts the picture.
 */
#include "maki01_findings.h"

#include "findings.h"

namespace codec {

namespace {

using std::to_string;

// A MAKI01 picture is whole when its header describes a picture its
// decoder draws on the screen and the file holds every byte the flags use.
// False when the decoder refuses the picture, whose areas then mean nothing.
bool CheckMakiGeometry(const MakiFile& file, std::vector<Finding>& findings) {
  const MakiHeader& header = file.header;
  if (const std::string refusal = MakiRefusal(file); !refusal.empty()) {
    Fault(findings, refusal);
    return false;
  }
  // x1 is exclusive, so one equal to the screen's width still fits. A picture 640 wide passes
  // MakiRefusal, yet at x0 = 8 it ends at 648 and is reported here; the area checks still follow.
  if (header.x1 > kScreenWidth) {
    Fault(findings, "the picture reaches past the screen's right edge (x1 = " + to_string(header.x1) + ")");
  }
  const int screenLines = file.Lines200() ? kScreenLines / 2 : kScreenLines;
  if (header.y1 > screenLines) {
    Fault(findings, "the picture reaches below the screen's last line (y1 = " + to_string(header.y1) + ", screen " +
                        to_string(screenLines) + " lines)");
  }
  return true;
}

void CheckMakiAreas(const MakiFile& file, const MakiAreas& areas, const FlagNeeds& needs,
                    std::vector<Finding>& findings) {
  CompareArea(findings, "flag A", areas.flagA.length, kMakiFlagABytes, needs.flagABytes);
  CompareArea(findings, "flag B", areas.flagB.length, file.header.flagBSize, needs.flagBBytes);
  CompareArea(findings, "the pixel data", areas.pixels.length, areas.pixelsDeclared, needs.pixelBytes);
  // Differs in both directions: sizes of 300 and 200 are remarked on with 490 bytes behind flag B
  // and with 510.
  if (areas.pixelsDeclared != areas.pixels.length) {
    Remark(findings, "the pixel data's sizes (A " + to_string(file.header.pixelASize) + ", B " +
                         to_string(file.header.pixelBSize) + ") say " + to_string(areas.pixelsDeclared) +
                         " bytes, the file holds " + to_string(areas.pixels.length) + " behind flag B");
  }
}

}  // namespace

std::vector<Finding> FindingsOf(const MakiFile& file) {
  const MakiAreas areas = AreasOf(file);
  return FindingsOf(file, areas, NeedsOf(file, areas));
}

std::vector<Finding> FindingsOf(const MakiFile& file, const MakiAreas& areas, const FlagNeeds& needs) {
  std::vector<Finding> findings;
  if (CheckMakiGeometry(file, findings)) CheckMakiAreas(file, areas, needs, findings);
  // Runs for refused pictures too. Flags 0005h leave 0004h after the mask and bring the remark.
  if (file.header.flags & ~(kMakiFlag200Lines | kMakiFlagDigitalPalette)) {
    Remark(findings, "extension flag bits 2 to 15 are set; they have no known meaning and are ignored");
  }
  Remark(findings, "a MAKI01 picture: the tool and the plug-ins read it, the viewer shows MAG files only");
  return findings;
}

}  // namespace codec
