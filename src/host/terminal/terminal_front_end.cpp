#include "terminal_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>

#include "bell_pace.h"
#include "compositor.h"
#include "front_end_clock.h"
#include "key_buffer.h"
#include "locale_charset.h"
#include "machine.h"
#include "pc98_facts.h"
#include "present_pace.h"
#include "screen_state.h"
#include "terminal_capabilities.h"
#include "terminal_display.h"
#include "terminal_input.h"
#include "terminal_mode.h"

namespace host::terminal {
namespace {

// How long the rest of an escape sequence may take to come before a lone
// ESC counts as the ESC key.
constexpr double kEscapeWaitMs = 40;
// How long the terminal has to answer the capability queries.
constexpr double kQueryWaitMs = 500;
// How long after a resize the screen is drawn a second time: mlterm leaves
// stale characters from the old size that only a later drawing hides.
constexpr double kSecondDrawingMs = 250;
// A cell's size when the terminal does not tell it.
constexpr int kGuessedCellWidth = 10, kGuessedCellHeight = 20;
// Status of a program ended by Ctrl-C, as a shell reports one ended by SIGINT.
constexpr int kInterruptedStatus = 130;

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(HostSession& session, int inputFd, ProtocolTable protocols)
      : FrontEnd(session, session.Settings().slideshowSeconds),
        inputFd_(inputFd),
        clock_(session.Settings().clock == ClockChoice::kVirtual),
        display_(std::move(protocols)) {}

  ~TerminalFrontEnd() override { GiveBackTerminal(); }

  double Now() const override { return clock_.Now(); }

  void WaitUntil(double ms) override {
    Open();
    if (clock_.IsVirtual()) {
      clock_.JumpTo(ms);
      ReadInput(0);
      Present(false);
      return;
    }
    // What the screen shows when the wait begins is what shows through it;
    // the emulated time runs on, and the sleep comes before what is shown
    // next.
    PresentBefore(ms);
    if (clock_.FarAhead()) CatchUpTo(clock_.AheadTo());
    clock_.RunTo(ms);
  }

  void ScreenChanging() override { CatchUpTo(clock_.AheadTo()); }

  platform::KeyPress WaitKey(platform::Machine& machine) override {
    CatchUpTo(clock_.AheadTo());
    session_.Snapshot(machine, Now());
    Open();
    Present(true);
    ReadInput(0);
    if (std::optional<platform::KeyPress> scripted = session_.NextScriptedKey()) return *scripted;
    for (;;) {
      if (std::optional<platform::KeyPress> key = keys_.Take()) return *key;
      const double now = Now();
      if (decoder_.Waiting()) {
        if (!ReadInput(kEscapeWaitMs)) TakeInputs(decoder_.Expire());
      } else if (PictureChangesWithTime()) {
        ReadInput(NextBlinkStepAt(now) - now);
        if (BlinkStep(Now()) != BlinkStep(lastPresentedAt_)) Present(true);
      } else {
        ReadInput(-1);
      }
    }
  }

  void StandardOutput(std::string_view dosBytes) override {
    session_.StandardOutput(dosBytes, false);
    EndIfSignalled();
  }

  void Beep() override {
    CatchUpTo(clock_.AheadTo());
    if (bellPace_.Allows(clock_.RealNow())) WriteToTerminal("\a");
  }

  void Ending(platform::Machine& machine, int status) override {
    if (status != kInterruptedStatus) {
      // The last screen shows first (a refused file's message too), then
      // stays its time.
      Open();
      Present(true);
      HoldLastSlide(machine);
      CatchUpTo(clock_.AheadTo());
    }
    session_.Snapshot(machine, Now());
    GiveBackTerminal();
    session_.FlushTranscript();
  }

 private:
  // The protocol asked for by name; empty to detect one.
  static std::string_view AskedProtocol(TerminalChoice choice) {
    switch (choice) {
      case TerminalChoice::kKitty: return "kitty";
      case TerminalChoice::kSixel: return "sixel";
      case TerminalChoice::kBlocks: return "blocks";
      case TerminalChoice::kDetect: break;
    }
    return {};
  }

  // Takes the terminal on the program's first wait and learns what it shows.
  void Open() {
    if (opened_) return;
    opened_ = true;
    if (!TakeTerminal(inputFd_, STDOUT_FILENO)) {
      std::fputs("zedezo: cannot take the terminal\n", stderr);
      Running().Exit(1);
    }
    charset_ = LocaleCharset();
    if (charset_ == TerminalCharset::kUnnamed) charset_ = CharsetTheTerminalReads();
    decoder_.Reads(charset_);
    session_.WriteTranscriptIn(charset_);
    const std::string_view asked = AskedProtocol(session_.Settings().terminal);
    CapabilitySet wanted = display_.Wanted(asked);
    if (!KittyQueryWanted(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"))) {
      wanted &= ~static_cast<CapabilitySet>(Capability::kKittyGraphics);
    }
    // ASCII has no box-drawing line to measure.
    if (charset_ == TerminalCharset::kAscii) wanted &= ~static_cast<CapabilitySet>(Capability::kAmbiguousWidth);
    TerminalReplies replies = QueryTerminal(wanted);
    replies.decodesUtf8 = charset_ == TerminalCharset::kUtf8;
    display_.Choose(asked, replies);
    ShowingImages(display_.Protocol().DeletePictures());
    Relayout();
  }

  // Where the locale names no charset (C, POSIX: common over ssh and in
  // containers, often with a UTF-8 terminal): an é, which holds no C1
  // control in any charset, moves the cursor one cell in a terminal that
  // reads UTF-8. One that does not answer gets ASCII.
  TerminalCharset CharsetTheTerminalReads() {
    return QueryTerminal(static_cast<CapabilitySet>(Capability::kUtf8Decoding)).decodesUtf8 ? TerminalCharset::kUtf8
                                                                                             : TerminalCharset::kAscii;
  }

  // Writes the output in the terminal's charset (UTF-8 as it is).
  void Send(std::string_view bytes) const {
    if (charset_ == TerminalCharset::kUtf8 || charset_ == TerminalCharset::kUnnamed) {
      WriteToTerminal(bytes);
    } else {
      WriteToTerminal(EncodeForTerminal(charset_, bytes));
    }
  }

  // Sends the queries and reads until the device attributes reply, which
  // comes last, or the time is up. Keys typed meanwhile go to the decoder,
  // which drops the replies.
  TerminalReplies QueryTerminal(CapabilitySet wanted) {
    Send(QueriesFor(wanted));
    std::string received;
    const double until = Now() + kQueryWaitMs;
    while (!ReadReplies(received).deviceAttributes && ElapsedSince(until) < 0) {
      pollfd input{inputFd_, POLLIN, 0};
      const int ready = poll(&input, 1, static_cast<int>(std::ceil(-ElapsedSince(until))));
      if (ready <= 0) break;
      char bytes[512];
      const ssize_t count = read(inputFd_, bytes, sizeof bytes);
      if (count <= 0) break;
      received.append(bytes, static_cast<size_t>(count));
    }
    TakeInputs(decoder_.Feed(received));
    return ReadReplies(received);
  }

  // Milliseconds of real time past the given moment (of Now()'s clock or
  // the real one when the clock is virtual).
  double ElapsedSince(double moment) const {
    return clock_.RealNow() - moment;
  }

  // Fits the picture to the terminal's size and clears the screen, so that
  // the next frame is drawn whole.
  void Relayout() {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) {
      window.ws_col = 80, window.ws_row = 24;
    }
    TerminalSize size;
    size.columns = window.ws_col, size.rows = window.ws_row;
    const TerminalReplies& replies = display_.Replies();
    size.cellWidth = window.ws_xpixel > 0 ? window.ws_xpixel / window.ws_col : replies.cellWidth;
    size.cellHeight = window.ws_ypixel > 0 ? window.ws_ypixel / window.ws_row : replies.cellHeight;
    if (size.cellWidth <= 0 || size.cellHeight <= 0) size.cellWidth = kGuessedCellWidth, size.cellHeight = kGuessedCellHeight;
    Send(display_.Relayout(size));
    shownState_ = ScreenState{};
  }

  // Draws a changed screen at the start of a wait that ends at ms, once the
  // frame gap since the last frame drawn has passed, when that is within
  // the wait; else a later wait draws it.
  void PresentBefore(double ms) {
    if (shownState_.Matches(Running())) return;
    const double at = std::max(Now(), lastPresentedAt_ + FrameGap());
    if (at > ms) return;
    CatchUpTo(at);
    Present(true);
  }

  // Lets real time reach ms of the clock, taking keys and resizes meanwhile.
  void CatchUpTo(double ms) {
    if (clock_.IsVirtual()) return;
    for (double now = clock_.RealNow(); now < ms; now = clock_.RealNow()) ReadInput(ms - now);
  }

  double FrameGap() const { return display_.Protocol().FrameGapMs(); }

  // The picture changes with time alone only where the frame itself shows
  // blink and cursor; half blocks and reduced pictures leave both to the
  // terminal.
  bool PictureChangesWithTime() const { return display_.ChangesWithTime(); }

  // Draws what changed since the last frame drawn, and nothing when nothing
  // did.
  void Present(bool now) {
    if (!now && Now() - lastPresentedAt_ < FrameGap()) return;
    lastPresentedAt_ = Now();
    const platform::Machine& machine = Running();
    shownState_.Take(machine);
    Send(display_.Present(machine, Now(), session_.Settings().scanlines));
  }

  // Waits up to timeoutMs (forever when negative) for input or a resize,
  // and takes what came; false when nothing came.
  bool ReadInput(double timeoutMs) {
    if (secondDrawingAt_) {
      const double left = *secondDrawingAt_ - clock_.RealNow();
      if (left <= 0) {
        secondDrawingAt_.reset();
        Relayout();
        Present(true);
        return true;
      }
      timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
    }
    pollfd fds[2] = {{inputFd_, POLLIN, 0}, {RedrawNotifier(), POLLIN, 0}};
    timespec timeout{};
    if (timeoutMs > 0) {
      const auto nanoseconds = static_cast<int64_t>(timeoutMs * 1e6);
      timeout.tv_sec = nanoseconds / 1000000000, timeout.tv_nsec = nanoseconds % 1000000000;
    }
    const int ready = ppoll(fds, 2, timeoutMs < 0 ? nullptr : &timeout, nullptr);
    EndIfSignalled();
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) {
      DrainRedrawNotifier();
      Resized();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[4096];
      const ssize_t count = read(inputFd_, bytes, sizeof bytes);
      // The terminal has gone: nobody is left to press a key.
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) Running().Exit(1);
      if (count > 0) TakeInputs(decoder_.Feed(std::string_view(bytes, static_cast<size_t>(count))));
    }
    return true;
  }

  // The terminal's size changed, or it was taken again after a stop: what
  // the protocol reads of the size is asked again, and the screen drawn
  // anew for it, and once more a moment later.
  void Resized() {
    if (const CapabilitySet again = display_.Protocol().AskedAgainOnResize()) {
      display_.TakeFresh(QueryTerminal(again), again);
    }
    Relayout();
    Present(true);
    secondDrawingAt_ = clock_.RealNow() + kSecondDrawingMs;
  }

  // Ended by a polite signal kept since it came: the terminal given back,
  // the lines the program printed follow, as after any other end.
  void EndIfSignalled() {
    if (const int signalNumber = KeptSignal()) EndBySignal(signalNumber);
  }

  [[noreturn]] void EndBySignal(int signalNumber) {
    GiveBackTerminal();
    Running().trace.Flush();
    session_.FlushTranscript();
    std::fflush(nullptr);
    EndAsSignalled(signalNumber);
  }

  void TakeInputs(const std::vector<TerminalInput>& inputs) {
    for (const TerminalInput& input : inputs) {
      // Ctrl-C ends the program at once, as SIGINT would in a cooked terminal.
      if (input.kind == TerminalInput::Kind::kInterrupt) Running().Exit(kInterruptedStatus);
      // Ctrl-Z stops the program as SIGTSTP would; continued, the screen is
      // drawn anew.
      if (input.kind == TerminalInput::Kind::kSuspend) {
        SuspendProcess();
        continue;
      }
      keys_.Put(input.key);
    }
  }

  const int inputFd_;
  FrontEndClock clock_;
  BellPace bellPace_;

  bool opened_ = false;
  TerminalCharset charset_ = TerminalCharset::kUtf8;
  TerminalDisplay display_;
  double lastPresentedAt_ = -1e9;
  std::optional<double> secondDrawingAt_;  // real time of the drawing after a resize
  ScreenState shownState_;  // the machine's state that the last frame drawn showed
  // Keys typed before the terminal's charset is known are read as ASCII.
  InputDecoder decoder_{TerminalCharset::kAscii};
  KeyBuffer keys_;
};

}  // namespace

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(HostSession& session) {
  if (!StandardOutputIsTerminal()) {
    std::fputs("zedezo: standard output is not a terminal\n", stderr);
    return nullptr;
  }
  // A dumb terminal moves no cursor and has no screen to take: what the
  // viewer would draw there is a heap of escape sequences.
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") {
    std::fputs("zedezo: TERM=dumb: the terminal cannot show the screen\n", stderr);
    return nullptr;
  }
  int inputFd = STDIN_FILENO;
  if (isatty(inputFd) != 1) inputFd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (inputFd < 0) {
    std::fputs("zedezo: no terminal to read keys from\n", stderr);
    return nullptr;
  }
  return std::make_unique<TerminalFrontEnd>(session, inputFd, StandardProtocols());
}

}  // namespace host::terminal
