#include "window_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "area_downscale.h"
#include "beeper.h"
#include "bell_pace.h"
#include "compositor.h"
#include "font.h"
#include "front_end_clock.h"
#include "key_buffer.h"
#include "machine.h"
#include "pc98_facts.h"
#include "pc98_keyboard.h"
#include "pictures_directory.h"
#include "png_writer.h"
#include "present_pace.h"
#include "screen_state.h"
#include "sjis.h"
#include "utf8.h"
#include "video_drivers.h"
#include "window_keys.h"

namespace host::window {
namespace {

// A present takes real time (compositing, and the display server's share,
// which grows under load). Waits leave room for the longest present of late,
// whose length decays by this factor with each present, plus a margin.
constexpr double kPresentCostDecay = 0.9;
constexpr double kPresentMarginMs = 1;
// The longest a changed screen goes unshown for want of a long enough wait.
constexpr double kLongestUnshownMs = 100;
// The longest the window sleeps without serving its events while the
// emulated time is ahead; a fade step's lead is shorter.
constexpr double kLongestDeafMs = 500;
// How long a message stays in the title.
constexpr double kTitleMessageMs = 4000;
// Room left on the desktop for the window's frame and title.
constexpr int kDecorationMargin = 48;

int LogicalHeight(AspectChoice aspect) { return aspect == AspectChoice::kFourThree ? 480 : 400; }

class WindowFrontEnd final : public FrontEnd {
 public:
  explicit WindowFrontEnd(HostSession& session)
      : FrontEnd(session, session.Settings().slideshowSeconds),
        clock_(session.Settings().clock == ClockChoice::kVirtual) {}

  ~WindowFrontEnd() override { Close(); }

  double Now() const override { return clock_.Now(); }

  void WaitUntil(double ms) override {
    Open();
    NameThePicture();
    if (clock_.IsVirtual()) {
      clock_.JumpTo(ms);
      HandlePendingEvents();
      if (PresentDue(Now())) Present();
      return;
    }
    HandlePendingEvents();
    // What the screen shows when the wait begins is what shows through it;
    // the emulated time runs on, and the sleep comes before what is shown
    // next.
    PresentBefore(ms);
    if (clock_.FarAhead()) CatchUp();
    clock_.RunTo(ms);
  }

  void ScreenChanging() override { CatchUp(); }

  platform::KeyPress WaitKey(platform::Machine& machine) override {
    Open();
    NameThePicture();
    CatchUp();
    session_.Snapshot(machine, Now());
    HandlePendingEvents();
    Present();
    if (std::optional<platform::KeyPress> scripted = session_.NextScriptedKey()) return *scripted;
    for (;;) {
      HandlePendingEvents();
      if (std::optional<platform::KeyPress> key = keys_.Take()) return *key;
      const double now = Now();
      PresentIfStale(now);
      SleepInEventLoop(std::min(NextBlinkStepAt(now), NextTitleChangeAt()) - now);
    }
  }

  void Beep() override {
    CatchUp();
    if (bellPace_.Allows(clock_.RealNow())) beeper_.Sound();
  }

  // The transcript goes out as the program runs, even into a pipe or file.
  void StandardOutput(std::string_view dosBytes) override {
    CatchUp();
    session_.StandardOutput(dosBytes, true);
    std::fflush(stdout);
  }

  void Ending(platform::Machine& machine, int status) override {
    (void)status;
    ending_ = true;
    // The last screen shows first (a refused file's message too), then
    // stays its time; a closed window ends it at once. A program that ends
    // before its first wait (a file it refuses at once) opens the window
    // for a hold, so the message is seen where the picture would have been.
    if (!quitRequested_) {
      const double hold = LastSlideHold(machine);
      if (hold > 0) Open();
      if (window_ != nullptr) {
        NameThePicture();
        Present();
        if (hold > 0) WaitUntil(Now() + hold);
        CatchUp();
        if (!quitRequested_) Present();
      }
    }
    session_.Snapshot(machine, Now());
    session_.FlushTranscript();
    Close();
  }

 private:
  // The title names the picture: the file the program last opened in
  // binary mode, which is how it reads pictures (documents it reads as text).
  void NameThePicture() {
    const std::string& path = Running().dos.LastOpened(platform::DosOpenMode::kBinary);
    if (path == titledPath_) return;
    titledPath_ = path;
    if (!titleMessageUntil_) SetTitle(WindowTitle(sjis::ToUtf8(path), Font::Shared().Problem()));
  }

  // Says something in the title, where the user looks, for a few seconds;
  // then the title names the picture again.
  void ShowInTitle(const std::string& message) {
    SetTitle(message + " \u2014 ZEDEZO");
    titleMessageUntil_ = clock_.RealNow() + kTitleMessageMs;
  }

  void RestoreTitleWhenDue() {
    if (!titleMessageUntil_ || clock_.RealNow() < *titleMessageUntil_) return;
    titleMessageUntil_.reset();
    SetTitle(WindowTitle(sjis::ToUtf8(titledPath_), Font::Shared().Problem()));
  }

  // The real moment the title changes back, far away when it shows no message.
  double NextTitleChangeAt() const { return titleMessageUntil_ ? *titleMessageUntil_ : 1e300; }

  // X11 takes a title beyond ASCII only in a UTF-8 character locale, and
  // the process runs in the C locale: switch for the call, then back, so
  // nothing else sees the change.
  void SetTitle(const std::string& utf8) {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current != nullptr ? current : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window_, utf8.c_str());
    std::setlocale(LC_CTYPE, previous.c_str());
  }

  // Opens the window on the program's first wait.
  void Open() {
    if (window_ != nullptr) return;
    const AspectChoice aspect = session_.Settings().aspect;
    SDL_Rect desktop{0, 0, 640, 400};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    scale_ = StartingScale(session_.Settings().scale, desktop.w, desktop.h - kDecorationMargin, aspect);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow(WindowTitle("", Font::Shared().Problem()).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale_, LogicalHeight(aspect) * scale_,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (window_ != nullptr && renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ != nullptr) {
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight);
    }
    if (texture_ == nullptr) {
      std::fprintf(stderr, "zedezo: cannot open a window: %s\n", SDL_GetError());
      Close();
      Running().Exit(1);
    }
    SDL_StartTextInput();
    needsPresent_ = true;
  }

  void Close() {
    if (reduced_ != nullptr) SDL_DestroyTexture(reduced_);
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    reduced_ = nullptr, texture_ = nullptr, renderer_ = nullptr, window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Shows a changed screen at the start of a wait that ends at ms, when the
  // present fits before that end: a retrace wait passes through here twice
  // a frame, the second time for the 1.6 ms to the retrace's end, and a
  // present there would make the program miss its moment. A change that
  // finds no such room is shown once it has waited kLongestUnshownMs.
  void PresentBefore(double ms) {
    const double now = Now();
    if (!needsPresent_ && shownState_.Matches(Running())) return;
    if (!changeSeenAt_) changeSeenAt_ = now;
    if (ms - now >= presentCostMs_ + kPresentMarginMs || now - *changeSeenAt_ >= kLongestUnshownMs) {
      CatchUp();
      Present();
    }
  }

  // Lets real time reach the emulated time in one sleep to that absolute
  // deadline, the window's events served before and after (they queue
  // meanwhile): the event loop would wake for each event the display server
  // sends, and each wake-up can be late on a loaded machine. A long lead (a
  // slideshow's hold) is slept in parts, the events served between them,
  // so the window answers a close and redraws when the desktop asks. While
  // the screen is still the one shown, its blink goes on; a screen the
  // program has changed meanwhile belongs to the time caught up to, and
  // waits for it: the window shows the frame it showed.
  void CatchUp() {
    if (clock_.IsVirtual()) return;
    for (;;) {
      HandlePendingEvents();
      const double now = clock_.RealNow(), until = clock_.AheadTo();
      if (now >= until || quitRequested_) return;
      if (shownState_.Matches(Running())) {
        if (needsPresent_ || pace_.BlinkMoved(now)) PresentAt(now);
        clock_.SleepUntil(std::min(until, NextBlinkStepAt(now)));
      } else {
        if (needsPresent_ && !frame_.pixels.empty()) Draw();
        clock_.SleepUntil(std::min(until, now + kLongestDeafMs));
      }
    }
  }

  // Whether the screen may look different from what the window shows.
  bool ScreenChanged(double now) const {
    return needsPresent_ || pace_.BlinkMoved(now) || !shownState_.Matches(Running());
  }

  void Present() { PresentAt(Now()); }

  // Presents the screen as it shows at emulated moment now (its blink phase).
  void PresentAt(double now) {
    const double began = clock_.RealNow();
    const platform::Machine& machine = Running();
    const bool changed = ScreenChanged(now);
    pace_.Presented(now);
    changeSeenAt_.reset();
    if (!changed) return;
    shownState_.Take(machine);
    Composite(machine, now, session_.Settings().scanlines, frame_);
    // Most blink steps change nothing (no blinking text, no cursor): then
    // the window keeps what it shows and the idle viewer does no drawing.
    if (!needsPresent_ && frame_.pixels == shownFrame_.pixels) return;
    Draw();
    presentCostMs_ = std::max(clock_.RealNow() - began, presentCostMs_ * kPresentCostDecay);
  }

  // The texture that holds frame_ for a picture of this size: below one
  // scale the frame reduced by area averaging at its final size (sampling
  // would drop dots and leave moiré); above it the whole frame, drawn
  // nearest-neighbour at whole scales and smoothed between them.
  SDL_Texture* PictureTexture(const PictureRectangle& picture) {
    if (picture.width >= kScreenWidth) {
      const bool wholeScale = picture.width % kScreenWidth == 0 &&
                              picture.height % LogicalHeight(session_.Settings().aspect) == 0;
      SDL_SetTextureScaleMode(texture_, wholeScale || !session_.Settings().fill ? SDL_ScaleModeNearest
                                                                                : SDL_ScaleModeLinear);
      SDL_UpdateTexture(texture_, nullptr, frame_.pixels.data(), kScreenWidth * sizeof(uint32_t));
      return texture_;
    }
    if (reduced_ == nullptr || reducedWidth_ != picture.width || reducedHeight_ != picture.height) {
      if (reduced_ != nullptr) SDL_DestroyTexture(reduced_);
      reduced_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                   picture.height);
      reducedWidth_ = picture.width, reducedHeight_ = picture.height;
    }
    const std::vector<uint32_t> pixels =
        AreaDownscale(frame_.pixels.data(), kScreenWidth, kScreenHeight, picture.width, picture.height);
    SDL_UpdateTexture(reduced_, nullptr, pixels.data(), picture.width * static_cast<int>(sizeof(uint32_t)));
    return reduced_;
  }

  // Puts frame_ on the window.
  void Draw() {
    shownFrame_ = frame_;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const PictureRectangle picture = PictureRect(width, height, session_.Settings().aspect, session_.Settings().fill);
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};
    SDL_RenderCopy(renderer_, PictureTexture(picture), nullptr, &target);
    SDL_RenderPresent(renderer_);
    needsPresent_ = false;
  }

  // Each step of a fade is seen: the screen is shown again once half a
  // frame has passed, or at once when the window asks for it.
  bool PresentDue(double now) const { return needsPresent_ || pace_.FrameDue(now); }

  // While the machine waits its state stays; only the blink phase and the
  // window itself (exposed, resized) call for a new picture.
  void PresentIfStale(double now) {
    if (needsPresent_ || pace_.BlinkMoved(now)) Present();
  }

  // Sleeps until an event comes or the time is up, without spinning.
  void SleepInEventLoop(double ms) {
    SDL_Event event;
    const int timeout = std::max(1, static_cast<int>(std::ceil(ms)));
    if (SDL_WaitEventTimeout(&event, timeout) == 1) HandleEvent(event);
    HandlePendingEvents();
  }

  void HandlePendingEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) HandleEvent(event);
    RestoreTitleWhenDue();
    // Closing the window ends the program at once, wherever it waits; its
    // own screen restore does not run, as when a PC-98 is switched off.
    // While it ends, the waits left stop short instead.
    if (quitRequested_ && !ending_) Running().Exit(1);
  }

  void HandleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: quitRequested_ = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quitRequested_ = true;
        needsPresent_ = true;
        break;
      case SDL_KEYDOWN: HandleKeyDown(event.key); break;
      case SDL_TEXTINPUT: HandleText(event.text.text); break;
      default: break;
    }
  }

  void HandleKeyDown(const SDL_KeyboardEvent& key) {
    const HostModifiers modifiers = ModifiersOf(key.keysym.mod);
    // A key handled here must not also arrive as the text it types.
    textOfLastKeyTaken_ = true;
    const Hotkey hotkey = HotkeyFor(key.keysym.sym, modifiers);
    if (hotkey != Hotkey::kNone) {
      if (key.repeat == 0) RunHotkey(hotkey);
      return;
    }
    if (std::optional<platform::KeyPress> pc98 = Pc98KeyForScancode(key.keysym.scancode, modifiers)) {
      keys_.Put(*pc98);
      return;
    }
    textOfLastKeyTaken_ = false;
  }

  void HandleText(const char* text) {
    if (textOfLastKeyTaken_) {
      textOfLastKeyTaken_ = false;
      return;
    }
    // A PC-98 key types one character; text of several at once (an input
    // method's composition) has no key to give.
    if (std::optional<platform::KeyPress> pc98 = Pc98KeyForCharacter(SoleCodePoint(text))) keys_.Put(*pc98);
  }

  void RunHotkey(Hotkey hotkey) {
    switch (hotkey) {
      case Hotkey::kFullScreen: {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        break;
      }
      case Hotkey::kScaleUp: Rescale(scale_ + 1); break;
      case Hotkey::kScaleDown: Rescale(scale_ - 1); break;
      case Hotkey::kSaveScreen: SaveScreen(); break;
      case Hotkey::kClose: quitRequested_ = true; break;
      case Hotkey::kNone: break;
    }
    needsPresent_ = true;
  }

  // A larger scale is taken only while the window, frame and title
  // included, stays within the usable part of its display.
  void Rescale(int scale) {
    if (scale < 1 || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    SDL_Rect usable;
    if (scale > scale_ && SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0 &&
        scale > LargestScaleThatFits(usable.w, usable.h - kDecorationMargin, session_.Settings().aspect)) {
      return;
    }
    scale_ = scale;
    SDL_SetWindowSize(window_, kScreenWidth * scale_, LogicalHeight(session_.Settings().aspect) * scale_);
  }

  // Saves the screen as shown (640 x 400, whatever the window's size) to the
  // first free zedezo-NNNN.png of the first pictures directory that takes
  // it, and says where (or why not) in the title and on standard error.
  void SaveScreen() {
    std::string message;
    for (const std::string& directory : PicturesDirectories()) {
      std::string error;
      if (const std::optional<std::string> saved = SaveScreenIn(directory, error)) {
        message = "saved the screen as " + *saved;
        break;
      }
      message = "cannot save the screen: " + error;
    }
    std::fprintf(stderr, "zedezo: %s\n", message.c_str());
    ShowInTitle(message);
  }

  // The path saved to, or nothing with the reason in error.
  std::optional<std::string> SaveScreenIn(const std::string& directory, std::string& error) {
    for (int number = 1; number <= 9999; ++number) {
      char name[32];
      std::snprintf(name, sizeof name, "zedezo-%04d.png", number);
      const std::string path = directory == "." ? std::string(name) : directory + "/" + name;
      if (std::FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        continue;
      }
      if (WritePng(path, shownFrame_.pixels.data(), kScreenWidth, kScreenHeight, &error)) return path;
      return std::nullopt;
    }
    error = "no free name for a screen picture in " + directory;
    return std::nullopt;
  }

  FrontEndClock clock_;
  std::string titledPath_;
  std::optional<double> titleMessageUntil_;  // real time at which the title names the picture again
  BellPace bellPace_;
  Beeper beeper_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* reduced_ = nullptr;  // the frame reduced for a window below one scale
  int reducedWidth_ = 0, reducedHeight_ = 0;
  int scale_ = 1;
  Frame frame_;
  Frame shownFrame_;
  ScreenState shownState_;
  std::optional<double> changeSeenAt_;  // when a change still unshown was first seen
  double presentCostMs_ = kPresentMarginMs;  // the longest present of late
  PresentPace pace_;
  bool needsPresent_ = false;
  bool quitRequested_ = false;
  bool ending_ = false;
  bool textOfLastKeyTaken_ = false;
  KeyBuffer keys_;
};

// Starts SDL's video on the first driver that shows a window; false, with
// each driver's reason in *why, when none does.
bool StartVideo(bool windowAskedFor, std::string* why) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // SIGINT and SIGTERM keep ending the process at once: SDL would turn them
  // into quit events that are read only when the program next waits.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const DisplayNames names{std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER")};
  const std::vector<std::string> drivers = VideoDriversToTry(names, windowAskedFor);
  if (drivers.empty()) *why = "no display is named (DISPLAY or WAYLAND_DISPLAY)";
  for (const std::string& driver : drivers) {
    // Override: SDL_VIDEODRIVER in the environment would win over a plain hint.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (!why->empty()) *why += "; ";
    *why += DriverFailure(driver, names);
  }
  return false;
}

}  // namespace

bool DisplayReachable() {
  std::string why;
  if (StartVideo(false, &why)) return true;
  std::fprintf(stderr, "zedezo: no window: %s\n", why.c_str());
  return false;
}

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(HostSession& session) {
  std::string why;
  if (!StartVideo(session.Settings().display == DisplayChoice::kWindow, &why)) {
    std::fprintf(stderr, "zedezo: cannot open a window: %s\n", why.c_str());
    return nullptr;
  }
  return std::make_unique<WindowFrontEnd>(session);
}

PictureRectangle PictureRect(int width, int height, AspectChoice aspect, bool fill) {
  const int logicalHeight = LogicalHeight(aspect);
  const int scale = std::min(width / kScreenWidth, height / logicalHeight);
  int w = kScreenWidth * scale, h = logicalHeight * scale;
  if (scale < 1 || fill) {
    // Smaller than one scale, or filling: the largest of the shape that fits.
    if (static_cast<int64_t>(width) * logicalHeight <= static_cast<int64_t>(height) * kScreenWidth) {
      w = width, h = static_cast<int>(static_cast<int64_t>(width) * logicalHeight / kScreenWidth);
    } else {
      h = height, w = static_cast<int>(static_cast<int64_t>(height) * kScreenWidth / logicalHeight);
    }
  }
  return PictureRectangle{(width - w) / 2, (height - h) / 2, w, h};
}

std::string WindowTitle(std::string_view dosPathUtf8, const std::string& fontProblem) {
  const size_t cut = dosPathUtf8.find_last_of("\\/:");
  const std::string_view name = cut == std::string_view::npos ? dosPathUtf8 : dosPathUtf8.substr(cut + 1);
  std::string title = name.empty() ? "ZEDEZO" : std::string(name) + " — ZEDEZO";
  if (!fontProblem.empty()) title += " — " + fontProblem;
  return title;
}

int LargestScaleThatFits(int desktopWidth, int desktopHeight, AspectChoice aspect) {
  return std::max(1, std::min(desktopWidth / kScreenWidth, desktopHeight / LogicalHeight(aspect)));
}

int StartingScale(int asked, int desktopWidth, int desktopHeight, AspectChoice aspect) {
  return asked > 0 ? asked : LargestScaleThatFits(desktopWidth, desktopHeight, aspect);
}

}  // namespace host::window
