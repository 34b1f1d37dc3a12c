#include "check.h"

#include <ostream>

#include "decode.h"
#include "exit_status.h"
#include "input_members.h"
#include "mag_decoder.h"
#include "maki01_file.h"
#include "options.h"
#include "picture_file.h"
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

void CheckGeometry(const codec::MagFile& file, std::vector<Finding>& findings) {
  const MagHeader& header = file.header;
  // The reason the decoders give, so that every command names the same one.
  if (std::string problem = codec::GeometryProblem(file); !problem.empty()) {
    Fault(findings, std::move(problem));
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

// Compares what the flags use of an area with what the file holds.
void CompareArea(std::vector<Finding>& findings, const char* name, uint64_t present, uint64_t declared,
                 uint64_t used) {
  if (present < used) {
    Fault(findings, std::string(name) + " holds " + to_string(present) + " bytes, the picture needs " +
                        to_string(used) + (present < declared ? " (the file is cut short)" : ""));
  } else if (present > used) {
    const uint64_t unused = present - used;
    Remark(findings, std::string(name) + " holds " + to_string(unused) + (unused == 1 ? " byte" : " bytes") +
                         " the picture does not use");
  }
}

void CheckAreas(const codec::MagFile& file, const codec::DataAreas& areas, const codec::FlagNeeds& needs,
                std::vector<Finding>& findings) {
  CompareArea(findings, "flag A", areas.flagA.length, areas.flagADeclared, needs.flagABytes);
  CompareArea(findings, "flag B", areas.flagB.length, areas.flagBDeclared, needs.flagBBytes);
  CompareArea(findings, "the pixel data", areas.pixels.length, file.header.pixelSize, needs.pixelBytes);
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

// A MAKI01 picture is whole when its header describes a picture its
// decoder draws on the screen and the file holds every byte the flags use.
// False when the decoder refuses the picture, whose areas then mean nothing.
bool CheckMakiGeometry(const codec::MakiFile& file, std::vector<Finding>& findings) {
  const codec::MakiHeader& header = file.header;
  if (const std::string refusal = codec::MakiRefusal(file); !refusal.empty()) {
    Fault(findings, refusal);
    return false;
  }
  if (header.x1 > codec::kScreenWidth) {
    Fault(findings, "the picture reaches past the screen's right edge (x1 = " + to_string(header.x1) + ")");
  }
  const int screenLines = file.Lines200() ? codec::kScreenLines / 2 : codec::kScreenLines;
  if (header.y1 > screenLines) {
    Fault(findings, "the picture reaches below the screen's last line (y1 = " + to_string(header.y1) + ", screen " +
                        to_string(screenLines) + " lines)");
  }
  return true;
}

void CheckMakiAreas(const codec::MakiFile& file, const codec::MakiAreas& areas, const codec::FlagNeeds& needs,
                    std::vector<Finding>& findings) {
  CompareArea(findings, "flag A", areas.flagA.length, codec::kMakiFlagABytes, needs.flagABytes);
  CompareArea(findings, "flag B", areas.flagB.length, file.header.flagBSize, needs.flagBBytes);
  CompareArea(findings, "the pixel data", areas.pixels.length, areas.pixelsDeclared, needs.pixelBytes);
  if (areas.pixelsDeclared != areas.pixels.length) {
    Remark(findings, "the pixel data's sizes (A " + to_string(file.header.pixelASize) + ", B " +
                         to_string(file.header.pixelBSize) + ") say " + to_string(areas.pixelsDeclared) +
                         " bytes, the file holds " + to_string(areas.pixels.length) + " behind flag B");
  }
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag check [OPTION]... FILE...\n"
         "Tell whether each MAG file is well formed and shown whole by the viewer,\n"
         "and each MAKI01 picture (.MKI) whole by its own decoder (the viewer shows\n"
         "MAG files only). Prints \"FILE: ok\" or \"FILE: fails\" with the reasons,\n"
         "one a line. A folder stands for the MAG and MKI files in it, an archive\n"
         "or a disk image for those stored in it.\n"
         "\n"
         "  -q, --quiet      print nothing; the exit status tells\n"
         "  -r, --recursive  also the pictures in a folder's subfolders\n"
         "  -h, --help       show this help and exit\n"
         "\n"
         "Exit status: 0 when every file passes, 1 when some fail, 2 when all fail\n"
         "or the call is wrong.\n";
}

}  // namespace

std::vector<Finding> FindingsOf(const codec::MagFile& file, const codec::DataAreas& areas,
                                const codec::FlagNeeds& needs) {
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
  if (HasControlBytes(file.comment)) {
    Remark(findings, "the comment holds control bytes, which reach the console as they are");
  }
  return findings;
}

std::vector<Finding> FindingsOf(const codec::MagFile& file) {
  const codec::DataAreas areas = codec::AreasOf(file);
  return FindingsOf(file, areas, codec::NeedsOf(file, areas));
}

std::vector<Finding> FindingsOf(const codec::MakiFile& file, const codec::MakiAreas& areas,
                                const codec::FlagNeeds& needs) {
  std::vector<Finding> findings;
  if (CheckMakiGeometry(file, findings)) CheckMakiAreas(file, areas, needs, findings);
  if (file.header.flags & ~(codec::kMakiFlag200Lines | codec::kMakiFlagDigitalPalette)) {
    Remark(findings, "extension flag bits 2 to 15 are set; they have no known meaning and are ignored");
  }
  Remark(findings, "a MAKI01 picture: the tool and the plug-ins read it, the viewer shows MAG files only");
  return findings;
}

std::vector<Finding> FindingsOf(const codec::MakiFile& file) {
  const codec::MakiAreas areas = codec::AreasOf(file);
  return FindingsOf(file, areas, codec::NeedsOf(file, areas));
}

bool FindingsOfBytes(std::vector<uint8_t> bytes, std::vector<Finding>* findings, std::string* error) {
  if (codec::IsMakiPicture(bytes)) {
    codec::MakiFile file;
    if (!codec::ParseMakiFile(std::move(bytes), &file, error)) return false;
    *findings = FindingsOf(file);
    return true;
  }
  codec::MagFile file;
  if (!codec::ParseMagFile(std::move(bytes), &file, error)) return false;
  *findings = FindingsOf(file);
  return true;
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
    std::vector<Finding> findings, faults;
    std::vector<uint8_t> bytes;
    if (!ReadInput(input, &bytes, &problem) || !FindingsOfBytes(std::move(bytes), &findings, &problem)) {
      faults.push_back({true, problem});
    }
    for (Finding& finding : findings) {
      if (finding.fault) faults.push_back(std::move(finding));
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
