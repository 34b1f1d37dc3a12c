// The host terminal taken for the picture and given back: raw input, the
// alternate screen, no cursor, no line wrap, the keypad in application mode.
// Giving it back is safe from a signal handler, and happens on every way out
// of the process: a normal end, a failure exit, Ctrl-C, SIGTERM, SIGHUP, a
// crash.
#pragma once

#include <string_view>

namespace host::terminal {

// Takes the terminal whose input is inputFd and output outputFd. False (and
// nothing changed) when inputFd is no terminal.
bool TakeTerminal(int inputFd, int outputFd);

// Gives the terminal back as it was; does nothing when it is not taken.
// Async-signal-safe.
void GiveBackTerminal();

// The file descriptor a SIGWINCH makes readable (poll it with the input),
// and drains it after a resize.
int ResizeNotifier();
void DrainResizeNotifier();

// Writes all of bytes to the terminal's output.
void WriteToTerminal(std::string_view bytes);

}  // namespace host::terminal
