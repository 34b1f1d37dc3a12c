#include "terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host::terminal {
namespace {

// What taking the terminal changes, and the sequences that undo it: the
// alternate screen with the cursor hidden, autowrap off (a picture's last
// column must not scroll), the keypad in application mode (so its keys are
// told from the main keyboard's). xterm sends the keypad's digits with
// NumLock on even in application mode while its NumLock modifier mode
// (1035) is set: that mode is saved (XTSAVE), turned off, and restored.
constexpr char kTakeSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1035s\x1b[?1035l\x1b=\x1b[2J";
// Reset colours, the keypad and its NumLock mode, autowrap and the cursor,
// and leave the alternate screen.
constexpr char kGiveBackSequence[] = "\x1b[0m\x1b>\x1b[?1035r\x1b[?7h\x1b[?25h\x1b[?1049l";

// Kept where a signal handler can reach them.
volatile sig_atomic_t gTaken = 0;
// What deletes the pictures the terminal keeps apart from its characters,
// written before the screen is given back.
char gDeletePictures[64];
volatile sig_atomic_t gDeletePicturesLength = 0;
// Given back by a stop signal: take it again when the process continues.
volatile sig_atomic_t gTakeOnContinue = 0;
int gInputFd = -1;
int gOutputFd = -1;
struct termios gSaved;
struct termios gRaw;
int gRedrawPipe[2] = {-1, -1};
// Set while the front-end waits for input; the polite ending signal that
// came meanwhile.
volatile sig_atomic_t gKeptSignal = 0;

// The signals whose default action ends the process (SIGKILL aside, which
// no handler sees), and those whose default action stops it. The real-time
// signals end it too; they are added at run time.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                                  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,   SIGTERM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSYS};
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written, length -= static_cast<size_t>(written);
  }
}

void NotifyRedraw() {
  const char byte = 1;
  (void)!write(gRedrawPipe[1], &byte, 1);
}

// Puts the terminal in the taken state: raw input and the take sequence.
bool EnterTakenState() {
  if (tcsetattr(gInputFd, TCSAFLUSH, &gRaw) != 0) return false;
  gTaken = 1;
  WriteAll(gOutputFd, kTakeSequence, sizeof kTakeSequence - 1);
  return true;
}

// Takes the terminal again after a stop, once the process is in the
// foreground; continued in the background it waits (a read of the terminal
// there stops it again, and the next SIGCONT comes back here).
void TakeAgainInTheForeground() {
  if (gTakeOnContinue && tcgetpgrp(gInputFd) == getpgrp() && EnterTakenState()) {
    gTakeOnContinue = 0;
    NotifyRedraw();
  }
}

void OnContinue(int) {
  const int saved = errno;
  TakeAgainInTheForeground();
  errno = saved;
}

// Gives the terminal back, then lets the signal end the process as it would
// have, so the parent sees the right cause. The first polite one is kept for
// the front-end, which ends the process at its next wait or output; a
// second one ends it at once.
void OnEndingSignal(int signalNumber) {
  if (gKeptSignal == 0 && (signalNumber == SIGTERM || signalNumber == SIGINT || signalNumber == SIGHUP ||
                           signalNumber == SIGQUIT)) {
    const int saved = errno;
    gKeptSignal = signalNumber;
    NotifyRedraw();
    errno = saved;
    return;
  }
  GiveBackTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Gives the terminal back and stops as the signal's default action would;
// SIGCONT takes the terminal again.
void OnStoppingSignal(int signalNumber) {
  const int saved = errno;
  if (gTaken) {
    GiveBackTerminal();
    gTakeOnContinue = 1;
  }
  struct sigaction ours, stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signalNumber, &stop, &ours);
  // The signal is blocked while its handler runs: raised again, it stops the
  // process the moment it is unblocked.
  raise(signalNumber);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  sigaction(signalNumber, &ours, nullptr);
  // Continued, or never stopped: the kernel drops a stop signal for a
  // process group that no shell controls.
  TakeAgainInTheForeground();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  NotifyRedraw();
  errno = saved;
}

// Handles the signal unless it was ignored when the program started: a
// parent that ignores SIGHUP or SIGPIPE (nohup, a pipeline) keeps it so.
void HandleUnlessIgnored(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction current;
  if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

void InstallHandlers() {
  for (int signalNumber : kEndingSignals) HandleUnlessIgnored(signalNumber, OnEndingSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    HandleUnlessIgnored(signalNumber, OnEndingSignal, 0);
  }
  for (int signalNumber : kStoppingSignals) HandleUnlessIgnored(signalNumber, OnStoppingSignal, SA_RESTART);
  HandleUnlessIgnored(SIGCONT, OnContinue, SA_RESTART);
  HandleUnlessIgnored(SIGWINCH, OnResize, SA_RESTART);
}

}  // namespace

bool TakeTerminal(int inputFd, int outputFd) {
  if (gTaken) return true;
  if (tcgetattr(inputFd, &gSaved) != 0) return false;
  gRaw = gSaved;
  // Raw input: bytes as they come, no echo, no signals from keys (Ctrl-C
  // and Ctrl-Z arrive as bytes; the front-end ends or suspends the program
  // itself).
  gRaw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  gRaw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  gRaw.c_cflag |= CS8;
  gRaw.c_cc[VMIN] = 0;
  gRaw.c_cc[VTIME] = 0;
  if (gRedrawPipe[0] < 0 && pipe2(gRedrawPipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  gInputFd = inputFd, gOutputFd = outputFd;
  InstallHandlers();
  static const bool atExitSet = std::atexit(GiveBackTerminal) == 0;
  (void)atExitSet;
  return EnterTakenState();
}

void GiveBackTerminal() {
  gTakeOnContinue = 0;
  if (!gTaken) return;
  gTaken = 0;
  WriteAll(gOutputFd, gDeletePictures, static_cast<size_t>(gDeletePicturesLength));
  WriteAll(gOutputFd, kGiveBackSequence, sizeof kGiveBackSequence - 1);
  tcsetattr(gInputFd, TCSAFLUSH, &gSaved);
}

void ShowingImages(std::string_view deleteSequence) {
  gDeletePicturesLength = 0;
  const size_t length = std::min(deleteSequence.size(), sizeof gDeletePictures);
  if (length > 0) std::memcpy(gDeletePictures, deleteSequence.data(), length);
  gDeletePicturesLength = static_cast<sig_atomic_t>(length);
}

void SuspendProcess() {
  // As the terminal's own Ctrl-Z would: the whole process group stops.
  kill(0, SIGTSTP);
}

int RedrawNotifier() { return gRedrawPipe[0]; }

void DrainRedrawNotifier() {
  char bytes[64];
  while (read(gRedrawPipe[0], bytes, sizeof bytes) > 0) {
  }
}

int KeptSignal() { return gKeptSignal; }

void EndAsSignalled(int signalNumber) {
  GiveBackTerminal();
  signal(signalNumber, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void WriteToTerminal(std::string_view bytes) {
  // Nothing is drawn while the terminal is given back (stopped, or
  // continued in the background); taken again, the screen is drawn anew.
  if (gTaken) WriteAll(gOutputFd, bytes.data(), bytes.size());
}

}  // namespace host::terminal
