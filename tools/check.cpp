#include "check.h"

#include <ostream>

#include "exit_status.h"
#include "input_members.h"
#include "mag_decoder.h"
#include "options.h"
#include "visible_text.h"

namespace magtool {

namespace {

using std::to_string;

constexpr uint32_t kFlagAOffsetBehindPalette = sizeof(MagHeader) + 48;
constexpr uint8_t kModeUnknownBits = 0x78;

void Fault(std::vector<Finding>& findings, std::string text) { findings.push_back({true, std::move(text)}); }
void Remark(std::vector<Finding>& findings, std::string text) { findings.push_back({false, std::move(text)}); }

// The viewer places flag A right behind the palette and takes the area
// lengths from the offsets' low 16 bits; a file written otherwise is
// misread by it.
void CheckViewerPlacement(const MagHeader& header, std::vector<Finding>& findings) {
  if (header.flagAOffset != kFlagAOffsetBehindPalette) {
    Fault(findings, "the header puts flag A at offset " + to_string(header.flagAOffset) +
                        ", but the viewer reads it right behind the palette, at 80, and so misplaces every area");
  }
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
  const Geometry shape = GeometryOfFile(file);
  if (shape.columns <= 0 || shape.lines <= 0 || shape.width <= 0) {
    Fault(findings, "the picture is empty: (" + to_string(header.x0) + ", " + to_string(header.y0) + ")-(" +
                        to_string(header.x1) + ", " + to_string(header.y1) + ")");
    return;
  }
  if (!file.Colours256() && !GeometryFits(GeometryOf(header))) {
    Fault(findings, "the viewer cannot lay the picture out (more than 128 columns of 8 pixels, or a first line "
                    "below the screen)");
    return;
  }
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

// Compares what the flags use of each area with what the file holds.
void CheckAreas(const MagFile& file, std::vector<Finding>& findings) {
  const DataAreas areas = AreasOf(file);
  const FlagNeeds needs = NeedsOf(file, areas);
  auto compare = [&findings](const char* name, uint64_t present, uint64_t declared, uint64_t used) {
    if (present < used) {
      Fault(findings, std::string(name) + " holds " + to_string(present) + " bytes, the picture needs " +
                          to_string(used) + (present < declared ? " (the file is cut short)" : ""));
    } else if (present > used) {
      const uint64_t unused = present - used;
      Remark(findings, std::string(name) + " holds " + to_string(unused) + (unused == 1 ? " byte" : " bytes") +
                           " the picture does not use");
    }
  };
  compare("flag A", areas.flagA.length, areas.flagADeclared, needs.flagABytes);
  compare("flag B", areas.flagB.length, areas.flagBDeclared, needs.flagBBytes);
  compare("the pixel data", areas.pixels.length, file.header.pixelSize, needs.pixelBytes);
  if (file.header.flagBSize != areas.flagBDeclared) {
    Remark(findings, "flagBSize says " + to_string(file.header.flagBSize) + " bytes, the offsets give " +
                         to_string(areas.flagBDeclared));
  }
  if (file.header.pixelSize != areas.pixels.length) {
    Remark(findings, "pixelSize says " + to_string(file.header.pixelSize) + " bytes, the file holds " +
                         to_string(areas.pixels.length) + " behind flag B");
  }
}

bool HasControlBytes(const std::string& text) {
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag check [OPTION]... FILE...\n"
         "Tell whether each MAG file is well formed and shown whole by the viewer.\n"
         "Prints \"FILE: ok\" or \"FILE: fails\" with the reasons, one a line. A\n"
         "folder stands for the MAG files in it, an archive or a disk image for\n"
         "those stored in it.\n"
         "\n"
         "  -q, --quiet      print nothing; the exit status tells\n"
         "  -r, --recursive  also the MAG files in a folder's subfolders\n"
         "  -h, --help       show this help and exit\n"
         "\n"
         "Exit status: 0 when every file passes, 1 when some fail, 2 when all fail\n"
         "or the call is wrong.\n";
}

}  // namespace

std::vector<Finding> FindingsOf(const MagFile& file) {
  std::vector<Finding> findings;
  if (file.Colours256()) {
    Fault(findings, "256-colour data, which the viewer refuses");
    if (!AreasOf(file).inOrder) Fault(findings, "the area offsets are out of order");
  } else {
    CheckViewerPlacement(file.header, findings);
  }
  CheckGeometry(file, findings);
  CheckAreas(file, findings);
  if (file.header.screenMode & kModeUnknownBits) {
    Remark(findings, "screen mode bits 3 to 6 are set; they have no known meaning and the viewer ignores them");
  }
  if (HasControlBytes(file.comment)) {
    Remark(findings, "the comment holds control bytes, which reach the console as they are");
  }
  return findings;
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedOptions options;
  std::string problem;
  if (!ParseOptions(args, {{"quiet", 'q', false}, {"recursive", 'r', false}, {"help", 'h', false}}, &options,
                    &problem)) {
    return WrongCall(err, "check", problem);
  }
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  if (options.operands.empty()) return WrongCall(err, "check", "no file given");
  const bool quiet = options.Has("quiet");
  const std::vector<InputFile> inputs = ExpandArguments(options.operands, options.Has("recursive"));
  int failed = 0;
  for (const InputFile& input : inputs) {
    MagFile file;
    std::vector<Finding> faults;
    std::vector<uint8_t> bytes;
    if (!ReadInput(input, &bytes, &problem) || !ParseMagFile(std::move(bytes), &file, &problem)) {
      faults.push_back({true, problem});
    } else {
      for (Finding& finding : FindingsOf(file)) {
        if (finding.fault) faults.push_back(std::move(finding));
      }
    }
    if (!faults.empty()) ++failed;
    if (quiet) continue;
    out << VisibleText(input.shown) << (faults.empty() ? ": ok\n" : ": fails\n");
    for (const Finding& fault : faults) out << "  " << VisibleText(fault.text) << "\n";
    out.flush();
  }
  return BatchStatus(static_cast<int>(inputs.size()), failed);
}

}  // namespace magtool
