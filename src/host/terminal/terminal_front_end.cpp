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
#include <optional>

#include "bell_pace.h"
#include "compositor.h"
#include "front_end_clock.h"
#include "key_buffer.h"
#include "machine.h"
#include "pc98_facts.h"
#include "present_pace.h"
#include "screen_state.h"
#include "terminal_capabilities.h"
#include "terminal_input.h"
#include "terminal_mode.h"
#include "terminal_picture.h"

namespace host::terminal {
namespace {

// How long the rest of an escape sequence may take to come before a lone
// ESC counts as the ESC key.
constexpr double kEscapeWaitMs = 40;
// How long the terminal has to answer the capability queries.
constexpr double kQueryWaitMs = 500;
// Frames a second the terminal is sent at most, so a fade does not flood a
// slow line: a fade then shows fewer steps, at the right times.
constexpr double kBlocksFrameGapMs = 1000.0 / 30;
constexpr double kImageFrameGapMs = 1000.0 / 15;
// A cell's size when the terminal does not tell it.
constexpr int kGuessedCellWidth = 10, kGuessedCellHeight = 20;
// Status of a program ended by Ctrl-C, as a shell reports one ended by SIGINT.
constexpr int kInterruptedStatus = 130;

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(HostSession& session, int inputFd)
      : FrontEnd(session, session.Settings().slideshowSeconds),
        inputFd_(inputFd),
        clock_(session.Settings().clock == ClockChoice::kVirtual) {}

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
  // Takes the terminal on the program's first wait and learns what it shows.
  void Open() {
    if (opened_) return;
    opened_ = true;
    if (!TakeTerminal(inputFd_, STDOUT_FILENO)) {
      std::fputs("zedezo: cannot take the terminal\n", stderr);
      Running().Exit(1);
    }
    const TerminalChoice asked = session_.Settings().terminal;
    const bool kittyQuery = asked == TerminalChoice::kDetect &&
                            KittyQueryWanted(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"));
    const TerminalReplies replies = QueryTerminal(asked != TerminalChoice::kBlocks, kittyQuery);
    mode_ = ChoosePictureMode(asked, replies);
    if (mode_ == PictureMode::kKitty) ShowingKittyImages();
    ambiguousWide_ = replies.ambiguousWide;
    cellWidth_ = replies.cellWidth, cellHeight_ = replies.cellHeight;
    if (mode_ == PictureMode::kSixel) imageMaxWidth_ = SixelWidthLimit(replies), imageMaxHeight_ = SixelHeightLimit(replies);
    Relayout();
  }

  // Sends the queries and reads until the device attributes reply, which
  // comes last, or the time is up. Keys typed meanwhile go to the decoder,
  // which drops the replies.
  TerminalReplies QueryTerminal(bool cellSize, bool kittyGraphics) {
    std::string queries;
    if (kittyGraphics) queries += kKittyGraphicsQuery;
    if (cellSize) queries += std::string(kCellSizeQuery) + std::string(kSixelLimitQuery);
    queries += kWidthAndEndQueries;
    WriteToTerminal(queries);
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
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      size.ws_col = 80, size.ws_row = 24;
    }
    columns_ = size.ws_col, rows_ = size.ws_row;
    if (mode_ == PictureMode::kBlocks) {
      layout_ = FitPicture(columns_, rows_, 1, 2, rows_);
    } else {
      int cellWidth = size.ws_xpixel > 0 ? size.ws_xpixel / size.ws_col : cellWidth_;
      int cellHeight = size.ws_ypixel > 0 ? size.ws_ypixel / size.ws_row : cellHeight_;
      if (cellWidth <= 0 || cellHeight <= 0) cellWidth = kGuessedCellWidth, cellHeight = kGuessedCellHeight;
      // A sixel image that reaches the last row would scroll the screen.
      layout_ = FitPicture(columns_, rows_, cellWidth, cellHeight, mode_ == PictureMode::kSixel ? rows_ - 1 : rows_,
                           imageMaxWidth_, imageMaxHeight_);
    }
    std::string clear = "\x1b[0m\x1b[2J";
    if (mode_ == PictureMode::kKitty) clear += "\x1b_Ga=d,d=A,q=2\x1b\\";
    WriteToTerminal(clear);
    shownGrid_ = Grid{};
    shownFrame_.reset();
    shownPixels_.clear();
    shownCursor_.reset();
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

  double FrameGap() const { return mode_ == PictureMode::kBlocks ? kBlocksFrameGapMs : kImageFrameGapMs; }

  // The picture changes with time alone only where the frame itself shows
  // blink and cursor; half blocks and reduced pictures leave both to the
  // terminal.
  bool PictureChangesWithTime() const { return !layout_.reduced && mode_ != PictureMode::kBlocks; }

  // Draws what changed since the last frame drawn, and nothing when nothing
  // did.
  void Present(bool now) {
    if (!now && Now() - lastPresentedAt_ < FrameGap()) return;
    lastPresentedAt_ = Now();
    const platform::Machine& machine = Running();
    shownState_.Take(machine);
    const bool textAsCharacters = layout_.reduced || mode_ == PictureMode::kBlocks;
    if (textAsCharacters) {
      // The text layer goes out as characters: composite the graphics alone.
      // A reduced picture has no room for blank scanlines, which would only
      // darken it.
      CompositeGraphics(machine, ScanlineChoice::kDouble, frame_);
    } else {
      Composite(machine, Now(), session_.Settings().scanlines, frame_);
    }

    std::string out;
    Grid grid(columns_, rows_);
    switch (mode_) {
      case PictureMode::kBlocks: {
        const std::vector<uint32_t> pixels = Resample(frame_.pixels.data(), layout_.width, layout_.height, true);
        DrawHalfBlocks(pixels, layout_, grid, ambiguousWide_);
        DrawTextLayer(machine.text, layout_, CellColours(pixels, layout_), grid);
        out = GridUpdate(grid, shownGrid_, ambiguousWide_);
        break;
      }
      case PictureMode::kKitty:
        if (textAsCharacters) DrawTextLayer(machine.text, layout_, {}, grid);
        out = KittyChanges() + GridUpdate(grid, shownGrid_, ambiguousWide_);
        if (!shownFrame_) shownFrame_ = std::make_unique<Frame>();
        *shownFrame_ = frame_;
        break;
      case PictureMode::kSixel: {
        std::vector<uint32_t> pixels = Resample(frame_.pixels.data(), layout_.width, layout_.height, false);
        if (textAsCharacters) DrawTextLayer(machine.text, layout_, CellColours(pixels, layout_), grid);
        out = SixelChanges(pixels, grid);
        shownPixels_ = std::move(pixels);
        break;
      }
    }
    const CursorPlace cursor = textAsCharacters ? TextCursorPlace(machine.text, layout_) : CursorPlace{};
    if (!out.empty() || shownCursor_ != cursor) {
      if (cursor.shown) {
        out += "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.column + 1) + "H\x1b[?25h";
      } else {
        out += "\x1b[?25l";
      }
      shownCursor_ = cursor;
    }
    WriteToTerminal(out);
    shownGrid_ = std::move(grid);
  }

  // The kitty bands whose lines of the frame changed since the last frame.
  std::string KittyChanges() const {
    std::string out;
    for (int band = 0; band < layout_.rows; ++band) {
      const SourceLines lines = KittyBandLines(layout_, band);
      const size_t first = static_cast<size_t>(lines.first) * kScreenWidth;
      const size_t count = static_cast<size_t>(lines.count) * kScreenWidth;
      if (shownFrame_ && std::memcmp(&frame_.pixels[first], &shownFrame_->pixels[first], count * sizeof(uint32_t)) == 0) {
        continue;
      }
      out += KittyBand(frame_.pixels.data(), layout_, band);
    }
    return out;
  }

  // The sixel rows whose pixels or characters changed, drawn again with
  // the characters over them (a sixel image replaces the characters under
  // it, and characters its dots), then the other characters that changed.
  std::string SixelChanges(const std::vector<uint32_t>& pixels, const Grid& grid) const {
    const bool drawn = shownPixels_.size() == pixels.size() && shownGrid_.columns == grid.columns &&
                       shownGrid_.rows == grid.rows;
    Grid before = drawn ? shownGrid_ : Grid(grid.columns, grid.rows);
    std::vector<bool> redraw(static_cast<size_t>(layout_.rows), !drawn);
    for (int row = 0; drawn && row < layout_.rows; ++row) {
      const size_t first = static_cast<size_t>(row) * layout_.cellHeight * layout_.width;
      const size_t end = std::min(pixels.size(), first + static_cast<size_t>(layout_.cellHeight) * layout_.width);
      const auto cells = grid.cells.begin() + static_cast<ptrdiff_t>(layout_.top + row) * grid.columns;
      const auto shownCells = shownGrid_.cells.begin() + static_cast<ptrdiff_t>(layout_.top + row) * grid.columns;
      redraw[row] = !std::equal(pixels.begin() + static_cast<ptrdiff_t>(first), pixels.begin() + static_cast<ptrdiff_t>(end),
                                shownPixels_.begin() + static_cast<ptrdiff_t>(first)) ||
                    !std::equal(cells, cells + grid.columns, shownCells);
    }
    std::string out;
    for (int row = 0; row < layout_.rows;) {
      if (!redraw[row]) {
        ++row;
        continue;
      }
      int end = row;
      while (end < layout_.rows && redraw[end]) {
        // Under the image the terminal's own blank cells show its dots.
        for (int column = 0; column < grid.columns; ++column) before.At(column, layout_.top + end) = Cell{};
        ++end;
      }
      out += SixelRows(pixels, layout_, row, end - row);
      row = end;
    }
    return out + GridUpdate(grid, before, ambiguousWide_);
  }

  // Waits up to timeoutMs (forever when negative) for input or a resize,
  // and takes what came; false when nothing came.
  bool ReadInput(double timeoutMs) {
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
      Relayout();
      Present(true);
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
  PictureMode mode_ = PictureMode::kBlocks;
  bool ambiguousWide_ = false;
  int cellWidth_ = 0, cellHeight_ = 0;
  // The largest image the terminal draws (sixel images only).
  int imageMaxWidth_ = kNoImageLimit, imageMaxHeight_ = kNoImageLimit;
  int columns_ = 80, rows_ = 24;
  PictureLayout layout_;
  double lastPresentedAt_ = -1e9;
  Frame frame_;
  // What the terminal shows: the frame of the kitty images, the pixels of
  // the sixel image, the characters, the cursor.
  std::unique_ptr<Frame> shownFrame_;
  std::vector<uint32_t> shownPixels_;
  Grid shownGrid_;
  std::optional<CursorPlace> shownCursor_;
  ScreenState shownState_;  // the machine's state that the last frame drawn showed
  InputDecoder decoder_;
  KeyBuffer keys_;
};

}  // namespace

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(HostSession& session) {
  if (!StandardOutputIsTerminal()) {
    std::fputs("zedezo: standard output is not a terminal\n", stderr);
    return nullptr;
  }
  int inputFd = STDIN_FILENO;
  if (isatty(inputFd) != 1) inputFd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (inputFd < 0) {
    std::fputs("zedezo: no terminal to read keys from\n", stderr);
    return nullptr;
  }
  return std::make_unique<TerminalFrontEnd>(session, inputFd);
}

}  // namespace host::terminal
