// How the viewer's executables start, the native one and the web page's
// alike: the machine made for the chosen front-end and set up by the
// session, then the program run on the host's arguments. Every message
// goes to standard error with its control characters shown as marks, as
// messages name files from inside archives and disk images, whose names may
// hold escape sequences.
#pragma once

#include <string>
#include <vector>

#include "front_end.h"
#include "machine.h"

namespace host {

// "zedezo: message" on standard error.
void SayProblem(const std::string& message);
// Lines that each say "zedezo: ..." already (the settings' warnings), one
// after the other.
void SayLines(const std::string& lines);

// The machine that the front-end runs, set up by the session and installed
// for the program's operations; nullptr once the session's problem is said
// (the run then ends with status 2).
platform::Machine* StartMachine(HostSession& session, FrontEnd& frontEnd);

// The program: a DOS program's main.
using ProgramMain = int (*)(int argumentCount, char* arguments[]);

// Reads the host's arguments as the host command line (host paths, folders,
// archives and several files become a view the program lists as "*.MAG"; a
// DOS-form command line passes as it is), says its problems, and runs the
// program named programName with the DOS command line, in Shift-JIS. The
// run ends through the machine's exit with the program's status; 2 comes
// back when no drive letter is left for the view.
int RunProgram(platform::Machine& machine, const std::vector<std::string>& hostArguments,
               const std::string& programName, ProgramMain program);

}  // namespace host
