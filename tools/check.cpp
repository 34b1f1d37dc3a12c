/*
 * Checks pictures one by one and turns the results into report lines and an exit status. RunCheck
 * expands the operands into inputs and hands each one's bytes to FindingsOfBytes, which lets the
 * matching format examine them. A bad file never stops the batch; it only counts as failed.
 */
#include "check.h"

#include <ostream>

#include "exit_status.h"
#include "input_members.h"
#include "options.h"
#include "picture_format.h"
#include "visible_text.h"

namespace magtool {

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: mag check [OPTION]... FILE...\n"
         "Tell whether each MAG file is well formed and shown whole by the viewer,\n"
         "and each MAKI01 (.MKI) or Pi (.PI) picture whole by its own decoder (the\n"
         "viewer shows MAG files only). Prints \"FILE: ok\" or \"FILE: fails\" with\n"
         "the reasons, one a line. A folder stands for the MAG, MKI and PI files in\n"
         "it, an archive or a disk image for those stored in it.\n"
         "\n"
         "  -q, --quiet      print nothing; the exit status tells\n"
         "  -r, --recursive  also the pictures in a folder's subfolders\n"
         "  -h, --help       show this help and exit\n"
         "\n"
         "Exit status: 0 when every file passes, 1 when some fail, 2 when all fail\n"
         "or the call is wrong.\n";
}

}  // namespace

bool FindingsOfBytes(std::vector<uint8_t> bytes, std::vector<Finding>* findings, std::string* error) {
  // Must come before FormatOf, which picks the format from the bytes as this call leaves them.
  codec::TakeOffMacBinary(&bytes);
  const codec::PictureFormat& format = codec::FormatOf(bytes.data(), bytes.size());
  codec::PictureInfo info;
  if (!format.examine(std::move(bytes), &info, error)) return false;
  *findings = std::move(info.findings);
  return true;
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  ParsedOptions options;
  std::string problem;
  if (!ParseOptions(args, {{"quiet", 'q', false}, {"recursive", 'r', false}, {"help", 'h', false}}, &options,
                    &problem)) {
    return WrongCall(err, "check", problem);
  }
  // Tested before the operands, so "mag check -h" without a file still succeeds.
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
      // A read or examine error becomes a fault itself; findings is still empty then, so problem
      // is the only reason printed.
      faults.push_back({true, problem});
    }
    for (Finding& finding : findings) {
      // Findings that are not faults are dropped: they are neither printed nor make the file fail.
      if (finding.fault) faults.push_back(std::move(finding));
    }
    // Counts files, not faults, and comes before the quiet test so that -q leaves the exit status
    // unchanged.
    if (!faults.empty()) ++failed;
    if (quiet) continue;
    out << VisibleText(input.shown) << (faults.empty() ? ": ok\n" : ": fails\n");
    for (const Finding& fault : faults) out << "  " << VisibleText(fault.text) << "\n";
    out.flush();
  }
  // Totals count expanded inputs: one folder of 3 pictures with 1 failing passes (3, 1).
  return BatchStatus(static_cast<int>(inputs.size()), failed);
}

}  // namespace magtool
