// mag: look inside MAG (and MAKI01) files, convert them to PNG and back, and
// check them.
#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "check.h"
#include "exit_status.h"
#include "frompng.h"
#include "info.h"
#include "safe_output.h"
#include "thumbnail.h"
#include "topng.h"
#include "visible_text.h"

namespace {

// Takes the stream as a parameter, but main only calls it with standard output, when help is asked
// for; a missing or unknown command gets a short hint on standard error instead.
void PrintUsage(std::ostream& out) {
  out << "Usage: mag COMMAND [OPTION]... FILE...\n"
         "Look inside PC-98 MAG picture files (and the older MAKI01 .MKI pictures\n"
         "and Pi .PI pictures), convert them, and make new MAG files.\n"
         "\n"
         "Commands:\n"
         "  info FILE...          what each file holds, and anything odd about it\n"
         "  topng FILE...         convert to PNG, the pixels the viewer shows\n"
         "  frompng FILE.png      encode a picture of at most 16 colours as MAG\n"
         "  check FILE...         tell whether the viewer shows each file whole\n"
         "  thumbnail IN OUT      a small PNG of the picture, for file managers\n"
         "\n"
         "  -h, --help            show this help and exit\n"
         "      --version         show the version and exit\n"
         "\n"
         "Outputs are written whole or not at all: an interrupted or failed run\n"
         "leaves what was there. An existing output is kept unless -f is given;\n"
         "thumbnail always replaces its output (never its input).\n"
         "'-' as a file is standard input; a folder (with -r, and its subfolders),\n"
         "an archive or a disk image (a self-extracting .EXE too) stands for the\n"
         "MAG, MKI and PI files in it (named as pics.lzh:FOO.MAG).\n"
         "\n"
         "'mag COMMAND --help' tells more about each command.\n"
         "Exit status: 0 when every file worked, 1 when some failed, 2 when all\n"
         "failed or the call was wrong.\n";
}

// Runs the subcommand; an unknown one is a wrong call.
int RunCommand(const std::string& command, const std::vector<std::string>& args) {
  using namespace magtool;
  if (command == "info") return RunInfo(args, std::cout, std::cerr);
  // topng is also told whether standard error is a terminal; the descriptor is asked because a
  // std::ostream cannot tell.
  if (command == "topng") return RunTopng(args, std::cout, std::cerr, isatty(STDERR_FILENO));
  if (command == "frompng") return RunFrompng(args, std::cout, std::cerr);
  if (command == "check") return RunCheck(args, std::cout, std::cerr);
  if (command == "thumbnail") return RunThumbnail(args, std::cout, std::cerr);
  std::cerr << "mag: unknown command '" << VisibleText(command) << "'\nTry 'mag --help'.\n";
  return kExitAllFailedOrWrongCall;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace magtool;
  // Has to run before the first input or output on the streams. std::cout may then hold text in a
  // buffer of its own, while OutputFile writes standard output through the descriptor, so their
  // order depends on flushes.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::cerr << "mag: no command given\nTry 'mag --help'.\n";
    return kExitAllFailedOrWrongCall;
  }
  const std::string& command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  // Only the first word is looked at: "mag info --help" passes {"--help"} on to RunInfo.
  if (command == "-h" || command == "--help" || command == "help") {
    PrintUsage(std::cout);
    return kExitAllWorked;
  }
  if (command == "--version") {
    std::cout << "mag (ZEDEZO) " << ZEDEZO_VERSION << "\n";
    return kExitAllWorked;
  }
  // Installed before the command runs, so that the handlers are in place before any temporary file
  // exists.
  RemovePartialFilesOnSignals();
  int status;
  try {
    // Catching here makes sure the stack unwinds, so an OutputFile on it discards its temporary
    // file; an uncaught exception may end the process without running destructors.
    status = RunCommand(command, args);
  } catch (const std::bad_alloc&) {
    // Comes before std::exception, its base class, which would otherwise catch it first.
    std::cout.flush();
    std::cerr << "mag " << VisibleText(command) << ": out of memory" << std::endl;
    return kExitAllFailedOrWrongCall;
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "mag " << VisibleText(command) << ": " << VisibleText(failure.what()) << std::endl;
    return kExitAllFailedOrWrongCall;
  }
  // Buffered text may fail only when it goes out, so the stream is tested after the flush: with a
  // full disk behind standard output, a status of 0 becomes 2.
  std::cout.flush();
  return std::cout ? status : kExitAllFailedOrWrongCall;
}
