#include "info.h"

#include <cstdio>
#include <ostream>

#include "check.h"
#include "exit_status.h"
#include "input_members.h"
#include "mag_contents.h"
#include "options.h"
#include "sjis.h"
#include "visible_text.h"

namespace magtool {

namespace {

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
  return text;
}

std::string HexColour(Rgb colour) {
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
  text += mode & kMode200Lines ? " 200-line" : " 400-line";
  text += mode & kMode256Colours ? ", 256-colour" : (mode & kMode8Colours ? ", 8-colour" : ", 16-colour");
  if (mode & kModeDigitalPalette) text += ", digital palette";
  for (int bit = 3; bit <= 6; ++bit) {
    if (mode & (1 << bit)) text += ", bit " + std::to_string(bit) + " (unknown)";
  }
  return text;
}

struct Report {
  std::string path;
  std::string error;  // empty when the file was read
  MagFile file;
  Geometry shape{};
  DataAreas areas;
  FlagNeeds needs;
  std::vector<Finding> findings;
};

Report Examine(const InputFile& input) {
  Report report;
  report.path = input.shown;
  std::vector<uint8_t> bytes;
  if (!ReadInput(input, &bytes, &report.error) || !ParseMagFile(std::move(bytes), &report.file, &report.error)) {
    return report;
  }
  report.shape = GeometryOfFile(report.file);
  report.areas = AreasOf(report.file);
  report.needs = NeedsOf(report.file, report.areas);
  report.findings = FindingsOf(report.file);
  return report;
}

void PrintAreaText(std::ostream& out, const char* label, uint64_t offset, const Span& span, uint64_t used) {
  out << "  " << label << "offset " << offset << ", " << span.length << " bytes (the picture uses " << used
      << ")\n";
}

void PrintText(std::ostream& out, const Report& report) {
  out << VisibleText(report.path) << "\n";
  const MagFile& file = report.file;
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
  const size_t perLine = file.palette.size() > 16 ? 8 : 4;
  for (size_t i = 0; i < file.palette.size(); ++i) {
    if (i % perLine == 0) out << (i == 0 ? "  palette     " : "\n             ");
    char entry[24];
    std::snprintf(entry, sizeof entry, " %3zu %s", i, HexColour(file.palette[i]).c_str());
    out << entry;
  }
  out << "\n  findings" << (report.findings.empty() ? "     none" : "") << "\n";
  for (const Finding& finding : report.findings) {
    out << "    " << (finding.fault ? "fault: " : "note: ") << finding.text << "\n";
  }
}

void PrintAreaJson(std::ostream& out, const char* name, uint64_t offset, const Span& span, uint64_t used) {
  out << "\"" << name << "\": {\"offset\": " << offset << ", \"length\": " << span.length << ", \"used\": " << used
      << "}";
}

void PrintJson(std::ostream& out, const Report& report) {
  out << "{\"file\": " << JsonString(report.path);
  if (!report.error.empty()) {
    out << ", \"readable\": false, \"error\": " << JsonString(report.error) << "}";
    return;
  }
  const MagFile& file = report.file;
  const MagHeader& header = file.header;
  bool passes = true;
  for (const Finding& finding : report.findings) passes = passes && !finding.fault;
  out << ", \"readable\": true, \"passesCheck\": " << (passes ? "true" : "false");
  out << ", \"signature\": \"MAKI02  \", \"comment\": " << JsonString(sjis::ToUtf8(file.comment));
  out << ", \"machineCode\": " << unsigned{header.machineCode} << ", \"machineFlags\": "
      << unsigned{header.machineFlags};
  const uint8_t mode = header.screenMode;
  auto flag = [mode](uint8_t bit) { return mode & bit ? "true" : "false"; };
  out << ", \"screenMode\": {\"value\": " << unsigned{mode} << ", \"lines200\": " << flag(kMode200Lines)
      << ", \"colours8\": " << flag(kMode8Colours) << ", \"digitalPalette\": " << flag(kModeDigitalPalette)
      << ", \"colours256\": " << flag(kMode256Colours) << "}";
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
  out << "}, \"palette\": [";
  for (size_t i = 0; i < file.palette.size(); ++i) out << (i ? ", " : "") << "\"" << HexColour(file.palette[i]) << "\"";
  out << "], \"findings\": [";
  for (size_t i = 0; i < report.findings.size(); ++i) {
    out << (i ? ", " : "") << "{\"fault\": " << (report.findings[i].fault ? "true" : "false")
        << ", \"text\": " << JsonString(report.findings[i].text) << "}";
  }
  out << "]}";
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag info [OPTION]... FILE...\n"
         "Show what each MAG file holds: signature, comment, machine code and flags,\n"
         "screen mode, the picture's rectangle, the data areas, the palette, and\n"
         "anything odd about the file. A folder stands for the MAG files in it, an\n"
         "archive or a disk image for those stored in it.\n"
         "\n"
         "  -j, --json       print one JSON array with an object for each file\n"
         "  -r, --recursive  also the MAG files in a folder's subfolders\n"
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
