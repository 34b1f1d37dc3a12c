// The terminal front-end: the screen drawn in the terminal that runs the
// program (kitty graphics, sixels or 24-bit colour half blocks, with the
// text layer as terminal characters where the picture is reduced), keys
// from the terminal in raw mode, real time. The terminal is taken on the
// program's first wait and always given back; the transcript is printed
// once it is.
#pragma once

#include <memory>

#include "front_end.h"

namespace host::terminal {

// True when standard output is a terminal.
bool StandardOutputIsTerminal();

// The terminal front-end, or nothing (with the reason on standard error)
// when standard output is no terminal, TERM says it is a dumb one, or no
// terminal input can be opened.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(HostSession& session);

}  // namespace host::terminal
