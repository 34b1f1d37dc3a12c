// mag: look inside MAG files, convert them to PNG and back, and check them.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "check.h"
#include "exit_status.h"
#include "frompng.h"
#include "info.h"
#include "thumbnail.h"
#include "topng.h"

namespace {

void PrintUsage(std::ostream& out) {
  out << "Usage: mag COMMAND [OPTION]... FILE...\n"
         "Look inside PC-98 MAG picture files, convert them, and make new ones.\n"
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
         "'mag COMMAND --help' tells more about each command.\n"
         "Exit status: 0 when every file worked, 1 when some failed, 2 when all\n"
         "failed or the call was wrong.\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace magtool;
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::cerr << "mag: no command given\nTry 'mag --help'.\n";
    return kExitAllFailedOrWrongCall;
  }
  const std::string& command = words[0];
  const std::vector<std::string> args(words.begin() + 1, words.end());
  if (command == "-h" || command == "--help" || command == "help") {
    PrintUsage(std::cout);
    return kExitAllWorked;
  }
  if (command == "--version") {
    std::cout << "mag (ZEDEZO) " << ZEDEZO_VERSION << "\n";
    return kExitAllWorked;
  }
  int status;
  if (command == "info") {
    status = RunInfo(args, std::cout, std::cerr);
  } else if (command == "topng") {
    status = RunTopng(args, std::cout, std::cerr, isatty(STDERR_FILENO));
  } else if (command == "frompng") {
    status = RunFrompng(args, std::cout, std::cerr);
  } else if (command == "check") {
    status = RunCheck(args, std::cout, std::cerr);
  } else if (command == "thumbnail") {
    status = RunThumbnail(args, std::cout, std::cerr);
  } else {
    std::cerr << "mag: unknown command '" << command << "'\nTry 'mag --help'.\n";
    return kExitAllFailedOrWrongCall;
  }
  std::cout.flush();
  return std::cout ? status : kExitAllFailedOrWrongCall;
}
