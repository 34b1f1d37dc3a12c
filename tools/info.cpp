/*
 * Reports what picture files hold, as text or as one JSON array. RunInfo expands its arguments
 * into inputs and handles them one at a time: Examine reads an input and lets the detected format
 * fill a Report, which PrintText or PrintJson then writes. Both printers walk the same list of
 * fields, so a format decides what is shown by the labels, keys and values it supplies. A
 * non-empty error in the Report marks a failed input, which counts towards the exit status.
 */
#include "info.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "exit_status.h"
#include "input_members.h"
#include "options.h"
#include "picture_format.h"
#include "sjis.h"
#include "visible_text.h"

namespace magtool {

namespace {

std::string HexColour(codec::Rgb colour) {
  // Holds exactly the '#', six hex digits and the terminating zero.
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
    // Past the end this is 0, which fails the C1 test below, so a final C2 byte is copied as it
    // is.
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

struct Report {
  std::string path;
  std::string error;  // empty when the file was read
  // Stays null when the input could not be read, so error must be checked before this is used.
  const codec::PictureFormat* format = nullptr;
  uint64_t macBinaryFork = 0;  // the data fork's length, behind a MacBinary header
  bool macBinary = false;
  codec::PictureInfo info;
};

Report Examine(const InputFile& input) {
  Report report;
  report.path = input.shown;
  std::vector<uint8_t> bytes;
  if (!ReadInput(input, &bytes, &report.error)) return report;
  report.macBinary = codec::TakeOffMacBinary(&bytes);
  // Taken after the header is off and before the bytes are moved into examine. It is set without a
  // MacBinary header too, but printed only with one.
  report.macBinaryFork = bytes.size();
  report.format = &codec::FormatOf(bytes.data(), bytes.size());
  // The format writes its failure into the same error string as ReadInput does, so callers have
  // one place to look.
  report.format->examine(std::move(bytes), &report.info, &report.error);
  return report;
}

void PrintPaletteText(std::ostream& out, const std::vector<codec::Rgb>& palette) {
  // Up to 16 colours go 4 to a line, so 16 fill four lines; larger palettes go 8 to a line, so 256
  // fill 32.
  const size_t perLine = palette.size() > 16 ? 8 : 4;
  for (size_t i = 0; i < palette.size(); ++i) {
    if (i % perLine == 0) out << (i == 0 ? "  palette     " : "\n             ");
    char entry[24];
    std::snprintf(entry, sizeof entry, " %3zu %s", i, HexColour(palette[i]).c_str());
    out << entry;
  }
}

void PrintFindingsText(std::ostream& out, const std::vector<codec::Finding>& findings) {
  // The leading line break ends the last palette line, which PrintPaletteText leaves open.
  out << "\n  findings" << (findings.empty() ? "     none" : "") << "\n";
  for (const codec::Finding& finding : findings) {
    out << "    " << (finding.fault ? "fault: " : "note: ") << finding.text << "\n";
  }
}

// Each field's line, its label in a column of its own.
void PrintText(std::ostream& out, const Report& report) {
  out << VisibleText(report.path) << "\n";
  if (report.macBinary) {
    out << "  container    MacBinary: a 128-byte header, then the picture (" << report.macBinaryFork << " bytes)\n";
  }
  for (const codec::InfoField& field : report.info.fields) {
    // A field without a label appears only in the JSON; one without a jsonKey appears only in the
    // text.
    if (field.label.empty()) continue;
    std::string label = field.label;
    // Pads to 13 characters but keeps at least one space after a long label: 7 characters grow to
    // 13, while 15 grow to 16.
    label.resize(std::max<size_t>(label.size() + 1, 13), ' ');
    out << "  " << label << (field.storedText ? "\"" + VisibleComment(field.text) + "\"" : field.text) << "\n";
  }
  PrintPaletteText(out, report.info.palette);
  PrintFindingsText(out, report.info.findings);
}

// Finishes the object that PrintJson opened: it starts with a comma, so a member must already be
// written, and its last brace closes the object.
void PrintPaletteAndFindingsJson(std::ostream& out, const std::vector<codec::Rgb>& palette,
                                 const std::vector<codec::Finding>& findings) {
  out << ", \"palette\": [";
  for (size_t i = 0; i < palette.size(); ++i) out << (i ? ", " : "") << "\"" << HexColour(palette[i]) << "\"";
  out << "], \"findings\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    out << (i ? ", " : "") << "{\"fault\": " << (findings[i].fault ? "true" : "false")
        << ", \"text\": " << JsonString(findings[i].text) << "}";
  }
  out << "]}";
}

void PrintJson(std::ostream& out, const Report& report) {
  out << "{\"file\": " << JsonString(report.path);
  // A failed input still gets an object, but a short one. Returning here also keeps the code below
  // from following a null format.
  if (!report.error.empty()) {
    out << ", \"readable\": false, \"error\": " << JsonString(report.error) << "}";
    return;
  }
  // Only faults count against the file; notes do not, and a file with no findings passes.
  bool passes = true;
  for (const codec::Finding& finding : report.info.findings) passes = passes && !finding.fault;
  out << ", \"readable\": true, \"passesCheck\": " << (passes ? "true" : "false");
  out << ", \"format\": " << JsonString(report.format->name)
      << ", \"viewerShowsFormat\": " << (report.format->viewerShows ? "true" : "false");
  if (report.macBinary) out << ", \"macBinary\": {\"headerBytes\": 128, \"dataFork\": " << report.macBinaryFork << "}";
  for (const codec::InfoField& field : report.info.fields) {
    if (field.jsonKey.empty()) continue;
    // Stored text is converted from Shift-JIS and quoted here, while field.json goes out as it
    // stands and so must already be valid JSON.
    out << ", " << JsonString(field.jsonKey) << ": "
        << (field.storedText ? JsonString(sjis::ToUtf8(field.text)) : field.json);
  }
  PrintPaletteAndFindingsJson(out, report.info.palette, report.info.findings);
}

void PrintUsage(std::ostream& out) {
  out << "Usage: mag info [OPTION]... FILE...\n"
         "Show what each MAG file holds: signature, comment, machine code and flags,\n"
         "screen mode, the picture's rectangle, the data areas, the palette, and\n"
         "anything odd about the file. For a MAKI01 picture (.MKI): its signature,\n"
         "the saver's text, the extension flags, the rectangle, the area sizes,\n"
         "the areas, the palette and the findings. For a Pi picture (.PI): its\n"
         "comment, the saving machine and how it showed the picture, the mode, the\n"
         "aspect, the colours, the size, the bit stream, the palette and the\n"
         "findings. A folder stands for the MAG, MKI and PI files in it, an archive\n"
         "or a disk image for those stored in it.\n"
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
  // Comes before the operand check, so --help works without a file.
  if (options.Has("help")) {
    PrintUsage(out);
    return kExitAllWorked;
  }
  if (options.operands.empty()) return WrongCall(err, "info", "no file given");
  const bool json = options.Has("json");
  // One argument can become many inputs, and a folder or archive that cannot be read becomes an
  // input carrying its error.
  const std::vector<InputFile> inputs = ExpandArguments(options.operands, options.Has("recursive"));
  int failed = 0;
  bool first = true;
  if (json) out << "[";
  for (const InputFile& input : inputs) {
    const Report report = Examine(input);
    if (!report.error.empty()) {
      ++failed;
      // Pushes out the reports so far before the error is written, so the two streams keep their
      // order when they share a terminal.
      out.flush();
      ReportFileProblem(err, "info", report.path, report.error);
    }
    if (json) {
      // In JSON mode a failed input is printed as well as reported on err, so the array has one
      // object for each input.
      out << (first ? "" : ",\n ");
      PrintJson(out, report);
    } else if (report.error.empty()) {
      out << (first ? "" : "\n");
      PrintText(out, report);
    }
    // Turns false once something has been printed. In text mode a failed input prints nothing to
    // out, so failures at the start do not leave a stray blank line before the first report.
    first = first && !(json || report.error.empty());
    out.flush();
  }
  if (json) out << "]\n";
  // Counts expanded inputs, not arguments: one folder giving 3 inputs with 1 failure returns 1,
  // and with 3 failures returns 2.
  return BatchStatus(static_cast<int>(inputs.size()), failed);
}

}  // namespace magtool
