#include "info.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "check.h"
#include "exit_status.h"
#include "input_members.h"
#include "mag_contents.h"
#include "maki01_file.h"
#include "options.h"
#include "picture_file.h"
#include "sjis.h"
#include "visible_text.h"

namespace magtool {

namespace {

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

std::string HexColour(codec::Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
  return text;
}

// The text as a JSON string, exact: quotes and backslashes escaped, and the
// controls (C0, DEL, and C1, whose UTF-8 form a terminal may obey) as \u
// escapes that decode to the same characters.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = utf8[i];
    const unsigned char following = i + 1 < utf8.size() ? utf8[i + 1] : 0;
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04X", c);
      out += escape;
    } else if (c == 0xC2 && following >= 0x80 && following < 0xA0) {
      std::snprintf(escape, sizeof escape, "\\u%04X", following);
      out += escape;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The meaning of each screen mode bit that is set.
std::string ScreenModeText(uint8_t mode) {
  std::string text = Hex2(mode) + ":";
  text += mode & codec::kMode200Lines ? " 200-line" : " 400-line";
  text += mode & codec::kMode256Colours ? ", 256-colour" : (mode & codec::kMode8Colours ? ", 8-colour" : ", 16-colour");
  if (mode & codec::kModeDigitalPalette) text += ", digital palette";
  for (int bit = 3; bit <= 6; ++bit) {
    if (mode & (1 << bit)) text += ", bit " + std::to_string(bit) + " (unknown)";
  }
  return text;
}

// The meaning of each MAKI01 extension flag bit that is set.
std::string MakiFlagsText(uint16_t flags) {
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh:", flags);
  std::string out = text;
  out += flags & codec::kMakiFlag200Lines ? " 200-line" : " 400-line";
  out += flags & codec::kMakiFlagDigitalPalette ? ", 8-colour digital palette" : ", 16-colour";
  for (int bit = 2; bit < 16; ++bit) {
    if (flags & (1 << bit)) out += ", bit " + std::to_string(bit) + " (unknown)";
  }
  return out;
}

struct Report {
  std::string path;
  std::string error;  // empty when the file was read
  bool maki = false;  // a MAKI01 picture in makiFile and makiAreas; else a MAG file
  codec::MagFile file;
  codec::MakiFile makiFile;
  codec::Geometry shape{};
  codec::DataAreas areas;
  codec::MakiAreas makiAreas;
  codec::FlagNeeds needs;
  std::vector<Finding> findings;
};

void ExamineMaki(std::vector<uint8_t> bytes, Report* report) {
  report->maki = true;
  if (!codec::ParseMakiFile(std::move(bytes), &report->makiFile, &report->error)) return;
  report->makiAreas = codec::AreasOf(report->makiFile);
  report->needs = codec::NeedsOf(report->makiFile, report->makiAreas);
  report->findings = FindingsOf(report->makiFile, report->makiAreas, report->needs);
}

Report Examine(const InputFile& input) {
  Report report;
  report.path = input.shown;
  std::vector<uint8_t> bytes;
  if (!ReadInput(input, &bytes, &report.error)) return report;
  if (codec::IsMakiPicture(bytes)) {
    ExamineMaki(std::move(bytes), &report);
    return report;
  }
  if (!codec::ParseMagFile(std::move(bytes), &report.file, &report.error)) return report;
  report.shape = codec::GeometryOfFile(report.file);
  report.areas = codec::AreasOf(report.file);
  report.needs = codec::NeedsOf(report.file, report.areas);
  report.findings = FindingsOf(report.file, report.areas, report.needs);
  return report;
}

void PrintAreaText(std::ostream& out, const char* label, uint64_t offset, const codec::Span& span, uint64_t used) {
  out << "  " << label << "offset " << offset << ", " << span.length << " bytes (the picture uses " << used
      << ")\n";
}

void PrintPaletteText(std::ostream& out, const std::vector<codec::Rgb>& palette) {
  const size_t perLine = palette.size() > 16 ? 8 : 4;
  for (size_t i = 0; i < palette.size(); ++i) {
    if (i % perLine == 0) out << (i == 0 ? "  palette     " : "\n             ");
    char entry[24];
    std::snprintf(entry, sizeof entry, " %3zu %s", i, HexColour(palette[i]).c_str());
    out << entry;
  }
}

void PrintFindingsText(std::ostream& out, const std::vector<Finding>& findings) {
  out << "\n  findings" << (findings.empty() ? "     none" : "") << "\n";
  for (const Finding& finding : findings) {
    out << "    " << (finding.fault ? "fault: " : "note: ") << finding.text << "\n";
  }
}

// A MAKI01 picture's areas are placed from the start of the file.
void PrintMakiText(std::ostream& out, const Report& report) {
  const codec::MakiFile& file = report.makiFile;
  const codec::MakiHeader& header = file.header;
  out << "  signature    " << (file.typeB ? "MAKI01B" : "MAKI01A") << " (XOR filter " << file.FilterRows()
      << " rows up)\n";
  out << "  saver        \"" << VisibleComment(file.saver) << "\"\n";
  out << "  extension    " << MakiFlagsText(header.flags) << "\n";
  out << "  picture      (" << header.x0 << ", " << header.y0 << ")-(" << header.x1 << ", " << header.y1 << "), "
      << std::max(file.Width(), 0) << " x " << std::max(file.Height(), 0) << " pixels\n";
  out << "  sizes        flag B " << header.flagBSize << ", pixel data A " << header.pixelASize << " and B "
      << header.pixelBSize << "\n";
  const codec::MakiAreas& areas = report.makiAreas;
  PrintAreaText(out, "flag A       ", areas.flagA.start, areas.flagA, report.needs.flagABytes);
  PrintAreaText(out, "flag B       ", areas.flagB.start, areas.flagB, report.needs.flagBBytes);
  PrintAreaText(out, "pixel data   ", areas.pixels.start, areas.pixels, report.needs.pixelBytes);
  PrintPaletteText(out, file.palette);
  PrintFindingsText(out, report.findings);
}

void PrintText(std::ostream& out, const Report& report) {
  out << VisibleText(report.path) << "\n";
  if (report.maki) {
    PrintMakiText(out, report);
    return;
  }
  const codec::MagFile& file = report.file;
  const MagHeader& header = file.header;
  out << "  signature    MAKI02\n";
  out << "  comment      \"" << VisibleComment(file.comment) << "\"\n";
  out << "  machine      code " << Hex2(header.machineCode) << ", flags " << Hex2(header.machineFlags) << "\n";
  out << "  screen mode  " << ScreenModeText(header.screenMode) << "\n";
  out << "  picture      (" << header.x0 << ", " << header.y0 << ")-(" << header.x1 << ", " << header.y1 << "), "
      << report.shape.width << " x " << report.shape.height << " pixels\n";
  out << "  header at    byte " << file.headerPosition << "\n";
  const uint64_t base = file.headerPosition;
  PrintAreaText(out, "flag A       ", report.areas.flagA.start - base, report.areas.flagA, report.needs.flagABytes);
  PrintAreaText(out, "flag B       ", report.areas.flagB.start - base, report.areas.flagB, report.needs.flagBBytes);
  PrintAreaText(out, "pixel data   ", report.areas.pixels.start - base, report.areas.pixels, report.needs.pixelBytes);
  PrintPaletteText(out, file.palette);
  PrintFindingsText(out, report.findings);
}

void PrintAreaJson(std::ostream& out, const char* name, uint64_t offset, const codec::Span& span, uint64_t used) {
  out << "\"" << name << "\": {\"offset\": " << offset << ", \"length\": " << span.length << ", \"used\": " << used
      << "}";
}

void PrintPaletteAndFindingsJson(std::ostream& out, const std::vector<codec::Rgb>& palette,
                                 const std::vector<Finding>& findings) {
  out << ", \"palette\": [";
  for (size_t i = 0; i < palette.size(); ++i) out << (i ? ", " : "") << "\"" << HexColour(palette[i]) << "\"";
  out << "], \"findings\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    out << (i ? ", " : "") << "{\"fault\": " << (findings[i].fault ? "true" : "false")
        << ", \"text\": " << JsonString(findings[i].text) << "}";
  }
  out << "]}";
}

// The areas' offsets from the start of the file.
void PrintMakiJson(std::ostream& out, const Report& report) {
  const codec::MakiFile& file = report.makiFile;
  const codec::MakiHeader& header = file.header;
  out << ", \"signature\": \"" << (file.typeB ? "MAKI01B " : "MAKI01A ")
      << "\", \"saver\": " << JsonString(sjis::ToUtf8(file.saver));
  auto flag = [&header](uint16_t bit) { return header.flags & bit ? "true" : "false"; };
  out << ", \"extensionFlags\": {\"value\": " << header.flags << ", \"lines200\": " << flag(codec::kMakiFlag200Lines)
      << ", \"digitalPalette\": " << flag(codec::kMakiFlagDigitalPalette) << "}";
  out << ", \"picture\": {\"x0\": " << header.x0 << ", \"y0\": " << header.y0 << ", \"x1\": " << header.x1
      << ", \"y1\": " << header.y1 << ", \"width\": " << std::max(file.Width(), 0)
      << ", \"height\": " << std::max(file.Height(), 0) << "}";
  out << ", \"sizes\": {\"flagB\": " << header.flagBSize << ", \"pixelsA\": " << header.pixelASize
      << ", \"pixelsB\": " << header.pixelBSize << "}, \"areas\": {";
  const codec::MakiAreas& areas = report.makiAreas;
  PrintAreaJson(out, "flagA", areas.flagA.start, areas.flagA, report.needs.flagABytes);
  out << ", ";
  PrintAreaJson(out, "flagB", areas.flagB.start, areas.flagB, report.needs.flagBBytes);
  out << ", ";
  PrintAreaJson(out, "pixels", areas.pixels.start, areas.pixels, report.needs.pixelBytes);
  out << "}";
  PrintPaletteAndFindingsJson(out, file.palette, report.findings);
}

void PrintJson(std::ostream& out, const Report& report) {
  out << "{\"file\": " << JsonString(report.path);
  if (!report.error.empty()) {
    out << ", \"readable\": false, \"error\": " << JsonString(report.error) << "}";
    return;
  }
  bool passes = true;
  for (const Finding& finding : report.findings) passes = passes && !finding.fault;
  out << ", \"readable\": true, \"passesCheck\": " << (passes ? "true" : "false");
  if (report.maki) {
    PrintMakiJson(out, report);
    return;
  }
  const codec::MagFile& file = report.file;
  const MagHeader& header = file.header;
  out << ", \"signature\": \"MAKI02  \", \"comment\": " << JsonString(sjis::ToUtf8(file.comment));
  out << ", \"machineCode\": " << unsigned{header.machineCode} << ", \"machineFlags\": "
      << unsigned{header.machineFlags};
  const uint8_t mode = header.screenMode;
  auto flag = [mode](uint8_t bit) { return mode & bit ? "true" : "false"; };
  out << ", \"screenMode\": {\"value\": " << unsigned{mode} << ", \"lines200\": " << flag(codec::kMode200Lines)
      << ", \"colours8\": " << flag(codec::kMode8Colours) << ", \"digitalPalette\": " << flag(codec::kModeDigitalPalette)
      << ", \"colours256\": " << flag(codec::kMode256Colours) << "}";
  out << ", \"picture\": {\"x0\": " << header.x0 << ", \"y0\": " << header.y0 << ", \"x1\": " << header.x1
      << ", \"y1\": " << header.y1 << ", \"width\": " << report.shape.width << ", \"height\": " << report.shape.height
      << "}";
  out << ", \"headerPosition\": " << file.headerPosition << ", \"areas\": {";
  const uint64_t base = file.headerPosition;
  PrintAreaJson(out, "flagA", report.areas.flagA.start - base, report.areas.flagA, report.needs.flagABytes);
  out << ", ";
  PrintAreaJson(out, "flagB", report.areas.flagB.start - base, report.areas.flagB, report.needs.flagBBytes);
  out << ", ";
  PrintAreaJson(out, "pixels", report.areas.pixels.start - base, report.areas.pixels, report.needs.pixelBytes);
  out << "}";
  PrintPaletteAndFindingsJson(out, file.palette, report.findings);
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag info [OPTION]... FILE...\n"
         "Show what each MAG file holds: signature, comment, machine code and flags,\n"
         "screen mode, the picture's rectangle, the data areas, the palette, and\n"
         "anything odd about the file. For a MAKI01 picture (.MKI): its signature,\n"
         "the saver's text, the extension flags, the rectangle, the area sizes,\n"
         "the areas, the palette and the findings. A folder stands for the MAG\n"
         "and MKI files in it, an archive or a disk image for those stored in it.\n"
         "\n"
         "  -j, --json       print one JSON array with an object for each file\n"
         "  -r, --recursive  also the pictures in a folder's subfolders\n"
         "  -h, --help       show this help and exit\n"
         "\n"
         "Exit status: 0 when every file could be read, 1 when some could not,\n"
         "2 when none could or the call is wrong.\n";
}

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedOptions options;
  std::string problem;
  if (!ParseOptions(args, {{"json", 'j', false}, {"recursive", 'r', false}, {"help", 'h', false}}, &options,
                    &problem)) {
    return WrongCall(err, "info", problem);
  }
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  if (options.operands.empty()) return WrongCall(err, "info", "no file given");
  const bool json = options.Has("json");
  const std::vector<InputFile> inputs = ExpandArguments(options.operands, options.Has("recursive"));
  int failed = 0;
  bool first = true;
  if (json) out << "[";
  for (const InputFile& input : inputs) {
    const Report report = Examine(input);
    if (!report.error.empty()) {
      ++failed;
      out.flush();
      ReportFileProblem(err, "info", report.path, report.error);
    }
    if (json) {
      out << (first ? "" : ",\n ");
      PrintJson(out, report);
    } else if (report.error.empty()) {
      out << (first ? "" : "\n");
      PrintText(out, report);
    }
    first = first && !(json || report.error.empty());
    out.flush();
  }
  if (json) out << "]\n";
  return BatchStatus(static_cast<int>(inputs.size()), failed);
}

}  // namespace magtool
