/*
 * Checks a parsed MAG file against what the viewer can show and collects the result as faults and
 * remarks. The shorter FindingsOf works out the areas and walks the flags, then hands both to the
 * longer one, which runs the checks. They all append to one list, so the order of the calls is the
 * order of the findings, and a fault in one check does not stop the next.
 */
#include "mag_findings.h"

#include "decode.h"
#include "findings.h"
#include "mag_decoder.h"
#include "mag_machine.h"

namespace codec {

namespace {

using std::to_string;

// 48 is the palette's 16 entries of 3 bytes. With the header's 32 bytes this makes the 80 that the
// fault text below spells out.
constexpr uint32_t kFlagAOffsetBehindPalette = sizeof(MagHeader) + 48;
// Bits 3 to 6: 08h + 10h + 20h + 40h.
constexpr uint8_t kModeUnknownBits = 0x78;

// The viewer places flag A right behind the palette and takes the area
// lengths from the offsets' low 16 bits; a file written otherwise is
// misread by it.
void CheckViewerPlacement(const MagHeader& header, std::vector<Finding>& findings) {
  if (header.flagAOffset != kFlagAOffsetBehindPalette) {
    Fault(findings, "the header puts flag A at offset " + to_string(header.flagAOffset) +
                        ", but the viewer reads it right behind the palette, at 80, and so misplaces every area");
  }
  // The order is tested first, so that the differences below are taken only from offsets that
  // rise. Offsets 80 and 65716 lie 65636 apart, but the low 16 bits give 100, and the mismatch
  // shows the long area.
  if (header.flagBOffset < header.flagAOffset || header.pixelOffset < header.flagBOffset) {
    Fault(findings, "the area offsets are out of order (flag A " + to_string(header.flagAOffset) + ", flag B " +
                        to_string(header.flagBOffset) + ", pixels " + to_string(header.pixelOffset) + ")");
  } else if (header.flagBOffset - header.flagAOffset != FlagALength(header) ||
             header.pixelOffset - header.flagBOffset != FlagBLength(header)) {
    Fault(findings, "a flag area is 64 KiB or longer; the viewer takes the lengths modulo 65536");
  }
}

void CheckGeometry(const MagFile& file, std::vector<Finding>& findings) {
  const MagHeader& header = file.header;
  // The reason the decoders give, so that every command names the same one.
  if (std::string problem = GeometryProblem(file); !problem.empty()) {
    Fault(findings, std::move(problem));
    // Without a usable shape the edge checks would only add faults to the same cause.
    return;
  }
  // x1 is the last column itself, not one past it, so 639 still fits.
  if (header.x1 >= 640) {
    Fault(findings, "the picture reaches past the screen's right edge (x1 = " + to_string(header.x1) +
                        "); the viewer runs its lines on into the next");
  }
  const int screenLines = file.Lines200() ? 200 : 400;
  if (header.y1 >= screenLines) {
    Fault(findings, "the picture reaches below the screen's last line (y1 = " + to_string(header.y1) + ", screen " +
                        to_string(screenLines) + " lines)");
  }
}

void CheckAreas(const MagFile& file, const DataAreas& areas, const FlagNeeds& needs, std::vector<Finding>& findings) {
  CompareArea(findings, "flag A", areas.flagA.length, areas.flagADeclared, needs.flagABytes);
  CompareArea(findings, "flag B", areas.flagB.length, areas.flagBDeclared, needs.flagBBytes);
  // The pixel data's promised length comes from the header's pixelSize, as DataAreas keeps none
  // for it.
  CompareArea(findings, "the pixel data", areas.pixels.length, file.header.pixelSize, needs.pixelBytes);
  if (file.header.flagBSize != areas.flagBDeclared) {
    Remark(findings, "flagBSize says " + to_string(file.header.flagBSize) + " bytes, the offsets give " +
                         to_string(areas.flagBDeclared));
  }
  // The length is already clipped to the file, so a file cut short and one with bytes left over
  // both end up here.
  if (file.header.pixelSize != areas.pixels.length) {
    Remark(findings, "pixelSize says " + to_string(file.header.pixelSize) + " bytes, the file holds " +
                         to_string(areas.pixels.length) + " behind flag B");
  }
}

}  // namespace

std::vector<Finding> FindingsOf(const MagFile& file) {
  const DataAreas areas = AreasOf(file);
  return FindingsOf(file, areas, NeedsOf(file, areas));
}

std::vector<Finding> FindingsOf(const MagFile& file, const DataAreas& areas, const FlagNeeds& needs) {
  std::vector<Finding> findings;
  if (file.Colours256()) {
    Fault(findings, "256-colour data, which the viewer refuses");
    if (!areas.inOrder) Fault(findings, "the area offsets are out of order");
  } else {
    CheckViewerPlacement(file.header, findings);
  }
  CheckGeometry(file, findings);
  CheckAreas(file, areas, needs, findings);
  if (file.header.screenMode & kModeUnknownBits) {
    Remark(findings, "screen mode bits 3 to 6 are set; they have no known meaning and the viewer ignores them");
  }
  // At most one of these three is reported. The empty shape is looked at only when the geometry is
  // sound, or a picture without columns would be faulted twice.
  if (const MagMachine machine = MachineOf(file); !machine.refusal.empty()) {
    Fault(findings, machine.refusal);
  } else if (std::string empty = GeometryProblem(file).empty() ? EmptyShapeProblem(file, machine) : "";
             !empty.empty()) {
    Fault(findings, std::move(empty));
  } else if (!machine.pc98) {
    Remark(findings, std::string("saved on the ") + machine.name +
                         ": the tool and the plug-ins show its colours and shape, the viewer the PC-98's");
  }
  if (HasControlBytes(file.comment)) {
    Remark(findings, "the comment holds control bytes, which reach the console as they are");
  }
  return findings;
}

}  // namespace codec
