/*
 * Looks through the arguments for two exact spellings and, at the first hit, writes either one
 * fixed text or a single version line to the stream the caller passes. The help is a constant
 * built from adjacent literals, so an answer needs no settings and no machine, and nothing is kept
 * between calls. The result alone tells the caller whether to stop or to go on with the same,
 * unchanged arguments.
 */
#include "host_help.h"

#include <cstring>

namespace host {

namespace {

// The usage of both command lines, the keys, the window's own chords and the
// environment variables; the manual page zedezo(1) says the same at length.
constexpr const char kHelp[] =
    "Usage: zedezo [/K] [/F] [/V<tone>] [/H] [<filename[.MAG]>]\n"
    "       zedezo [SWITCH]... PATH...\n"
    "       zedezo --recursive [SWITCH]... [FOLDER]...\n"
    "Show PC-98 MAG pictures as a viewer did on the NEC PC-9801 under MS-DOS.\n"
    "\n"
    "The DOS command line, read as DOS did: with no name, every *.MAG in the\n"
    "current directory; switches start with / or - in either case.\n"
    "  /K          step through all pictures without waiting for keys\n"
    "  /F          fade each picture in and out\n"
    "  /V<tone>    brightness in per cent, 0 to 100\n"
    "  /H, /?      print the viewer's own usage\n"
    "\n"
    "The host command line: absolute paths, several files (a shell's *.mag), a\n"
    "folder, an archive (LZH, a self-extracting .EXE, ZIP, ...) or a PC-98 disk\n"
    "image; the pictures they hold are shown in order. The switches above go\n"
    "with them in any position.\n"
    "  --recursive  a folder stands for the pictures of its whole tree, in path\n"
    "               order; no folder: the current one\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Keys:\n"
    "  Return, space, 2   next picture (after the last one the viewer ends)\n"
    "  8                  previous picture\n"
    "  ESC                leave\n"
    "  Insert             half-tone on / off\n"
    "  Delete             text layer off / on\n"
    "  /                  file select grid (cursor keys, PageDown / PageUp,\n"
    "                     Return or space choose, ESC or / leave)\n"
    "  Home               the picture's companion .DOC text\n"
    "\n"
    "In the window:\n"
    "  Alt+Enter, F11     full screen on / off\n"
    "  Alt+=, Alt+-       larger, smaller\n"
    "  Alt+S              save a PNG of the screen\n"
    "  Ctrl+Q             quit\n"
    "\n"
    "Environment:\n"
    "  ZEDEZO_DISPLAY=auto|window|terminal|none   where the screen goes\n"
    "  ZEDEZO_KEYS=SCRIPT         keys taken before the keyboard's\n"
    "  ZEDEZO_CLOCK=real|virtual  virtual: waits pass at once\n"
    "  ZEDEZO_SNAPSHOT=DIR        NNNN.png and NNNN.txt at every key wait and exit\n"
    "  ZEDEZO_TRACE=FILE          one JSON object a line for each hardware event\n"
    "  ZEDEZO_STDOUT=utf8|sjis    readable UTF-8, or the exact DOS bytes\n"
    "  ZEDEZO_RESIDENT_PALETTE=1  an emulated resident palette keeper\n"
    "  ZEDEZO_SCANLINES=blank|double   how 200-line pictures show\n"
    "  ZEDEZO_SCALE=N|fit|fill, ZEDEZO_ASPECT=square|4:3   window size and shape\n"
    "  ZEDEZO_SLIDESHOW=SECONDS   shortest time a picture stays with /K (3; 0 none)\n"
    "  ZEDEZO_DRIVE_X=PATH        maps DOS drive X: to a folder, archive or disk image\n"
    "  ZEDEZO_TERMINAL=kitty|sixel|blocks   overrides what the terminal offers\n"
    "\n"
    "Exit status: 0 after /H, --help and --version, 1 after an error and after\n"
    "leaving the viewer (its DOS convention), 2 when the host cannot start it.\n";

}  // namespace

// The scan starts at 1 because argv[0] is the program's name; with no further arguments the loop
// does not run. Argument order decides when both options are given: "--version --help" prints only
// the version. version must be a null-terminated string, and out stays open for the caller.
bool AnswerHostOption(int argc, char* argv[], const char* version, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    // The whole argument must match, case included, so "--HELP" or "--help=keys" passes by. The
    // position is free: in "--recursive --help" the first argument matches neither test and the
    // second prints the help.
    if (std::strcmp(argv[i], "--help") == 0) {
      // fputs takes the text literally, so a percent sign added to it needs no doubling; it adds
      // no newline, and the text brings its own.
      std::fputs(kHelp, out);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fprintf(out, "zedezo %s\n", version);
      return true;
    }
  }
  // Nothing has been written at this point.
  return false;
}

}  // namespace host
