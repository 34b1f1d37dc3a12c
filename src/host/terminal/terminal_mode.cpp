#include "terminal_mode.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host::terminal {
namespace {

// What taking the terminal changes, and the sequences that undo it: the
// alternate screen with the cursor hidden, autowrap off (a picture's last
// column must not scroll), the keypad in application mode (so its keys are
// told from the main keyboard's).
constexpr char kTakeSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b=\x1b[2J";
// Delete every kitty image (other terminals ignore it), reset colours, the
// keypad, autowrap and the cursor, and leave the alternate screen.
constexpr char kGiveBackSequence[] = "\x1b_Ga=d,d=A,q=2\x1b\\\x1b[0m\x1b>\x1b[?7h\x1b[?25h\x1b[?1049l";

// Kept where a signal handler can reach them.
volatile sig_atomic_t gTaken = 0;
int gInputFd = -1;
int gOutputFd = -1;
struct termios gSaved;
int gResizePipe[2] = {-1, -1};

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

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

// Gives the terminal back, then lets the signal end the process as it would
// have, so the parent sees the right cause.
void OnEndingSignal(int signalNumber) {
  GiveBackTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void OnResize(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!write(gResizePipe[1], &byte, 1);
  errno = saved;
}

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int signalNumber : kEndingSignals) sigaction(signalNumber, &action, nullptr);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

}  // namespace

bool TakeTerminal(int inputFd, int outputFd) {
  if (gTaken) return true;
  struct termios raw;
  if (tcgetattr(inputFd, &gSaved) != 0) return false;
  raw = gSaved;
  // Raw input: bytes as they come, no echo, no signals from keys (Ctrl-C
  // arrives as a byte and ends the program through its own exit path).
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (gResizePipe[0] < 0 && pipe2(gResizePipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  gInputFd = inputFd, gOutputFd = outputFd;
  InstallHandlers();
  static const bool atExitSet = std::atexit(GiveBackTerminal) == 0;
  (void)atExitSet;
  if (tcsetattr(inputFd, TCSAFLUSH, &raw) != 0) return false;
  gTaken = 1;
  WriteAll(gOutputFd, kTakeSequence, sizeof kTakeSequence - 1);
  return true;
}

void GiveBackTerminal() {
  if (!gTaken) return;
  gTaken = 0;
  WriteAll(gOutputFd, kGiveBackSequence, sizeof kGiveBackSequence - 1);
  tcsetattr(gInputFd, TCSAFLUSH, &gSaved);
}

int ResizeNotifier() { return gResizePipe[0]; }

void DrainResizeNotifier() {
  char bytes[64];
  while (read(gResizePipe[0], bytes, sizeof bytes) > 0) {
  }
}

void WriteToTerminal(std::string_view bytes) { WriteAll(gOutputFd, bytes.data(), bytes.size()); }

}  // namespace host::terminal
