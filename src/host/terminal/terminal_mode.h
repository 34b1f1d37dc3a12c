// The host terminal taken for the picture and given back: raw input, the
// alternate screen, no cursor, no line wrap, the keypad in application mode.
// Giving it back is safe from a signal handler, and happens on every way out
// of the process: a normal end, a failure exit, Ctrl-C, every signal whose
// default action ends the process, a crash. A signal that stops the process
// (Ctrl-Z, SIGTSTP, SIGTTIN, SIGTTOU) gives it back too, and SIGCONT takes
// it again and asks for the screen to be drawn anew.
#pragma once

#include <string_view>

namespace host::terminal {

// Takes the terminal whose input is inputFd and output outputFd. False (and
// nothing changed) when inputFd is no terminal.
bool TakeTerminal(int inputFd, int outputFd);

// Gives the terminal back as it was; does nothing when it is not taken.
// Async-signal-safe.
void GiveBackTerminal();

// The sequence that deletes the pictures the terminal keeps apart from its
// characters (kitty images), written when the terminal is given back; empty
// for none. Other terminals may show such a sequence as text or take it as
// a title, so it goes only where the pictures went.
void ShowingImages(std::string_view deleteSequence);

// Stops the process group as Ctrl-Z in a cooked terminal would (SIGTSTP,
// which gives the terminal back); returns once the process is continued.
void SuspendProcess();

// The file descriptor that becomes readable when the screen must be drawn
// anew (the terminal was resized, or taken again after a stop; poll it with
// the input), and drains it.
int RedrawNotifier();
void DrainRedrawNotifier();

// The first polite ending signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) while the
// terminal is taken is kept instead of ending the process at once, and wakes
// the front-end through the redraw notifier: it ends the process itself at
// its next wait or output, after writing what the program printed, which a
// signal handler cannot safely do. A second such signal, or any other
// ending signal, ends the process at once, the terminal given back.
// The kept signal, 0 when none came.
int KeptSignal();
// Ends the process as the signal would have, so the parent sees the cause.
[[noreturn]] void EndAsSignalled(int signalNumber);

// Writes all of bytes to the terminal's output.
void WriteToTerminal(std::string_view bytes);

}  // namespace host::terminal
