#include "web_front_end.h"

#include <emscripten.h>

#include <cstdio>
#include <vector>

#include "compositor.h"
#include "front_end_clock.h"
#include "key_buffer.h"
#include "key_script.h"
#include "machine.h"
#include "pc98_facts.h"
#include "png_writer.h"
#include "present_pace.h"
#include "text_dump.h"
#include "web_keys.h"

// The page's side (page.js, reached as Module.page). Each run of the viewer
// has its own module instance and page object.
// Suspends the machine until ms have passed (a negative ms: until the
// browser's next animation frame) or a key comes.
EM_ASYNC_JS(void, ZedezoPageSleep, (double ms), { await Module["page"].sleep(ms); });
// Puts 640 x 400 RGBA pixels on the canvas.
EM_JS(void, ZedezoPageShow, (const uint8_t* rgba), { Module["page"].show(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4)); });
// The program starts to wait for a key.
EM_JS(void, ZedezoPageKeyWait, (), { Module["page"].keyWait(); });
// The text layer changed: its dump (the rows as UTF-8, "--", the
// attributes), from which the page names what the screen shows.
EM_JS(void, ZedezoPageText, (const char* dump), { Module["page"].text(UTF8ToString(dump)); });
// The program ends with this status.
EM_JS(void, ZedezoPageEnded, (int status), { Module["page"].ended(status); });

namespace host::web {
namespace {

constexpr double kUntilNextFrame = -1;

class PageFrontEnd final : public WebFrontEnd {
 public:
  explicit PageFrontEnd(HostSession& session)
      : WebFrontEnd(session, session.Settings().slideshowSeconds), clock_(session.Settings().clock == ClockChoice::kVirtual) {}

  double Now() const override { return clock_.Now(); }

  void WaitUntil(double ms) override {
    if (clock_.IsVirtual()) {
      clock_.JumpTo(ms);
    } else {
      for (;;) {
        const double now = Now();
        if (now >= ms) break;
        PresentIfStale(now);
        // A long wait goes from one of the browser's frames to the next; the
        // rest of a wait, up to the edge of a retrace that lasts under two
        // milliseconds, by a timer, so no retrace is stepped over.
        const double left = ms - now;
        ZedezoPageSleep(left > pc98::kFrameMs ? kUntilNextFrame : left);
      }
    }
    // A retrace wait passes through here twice a frame: show what the
    // program has set up once per frame, so each step of a fade is seen.
    if (pace_.FrameDue(Now()) || needsPresent_) Present();
  }

  platform::KeyPress WaitKey(platform::Machine& machine) override {
    session_.Snapshot(machine, Now());
    // The browser draws nothing until the machine next suspends: a key of
    // the script, taken at once, needs no picture on the canvas.
    if (std::optional<platform::KeyPress> scripted = session_.NextScriptedKey()) {
      ShowText();
      ZedezoPageKeyWait();
      return *scripted;
    }
    Present();
    ZedezoPageKeyWait();
    for (;;) {
      if (std::optional<platform::KeyPress> key = keys_.Take()) return *key;
      const double now = Now();
      PresentIfStale(now);
      ZedezoPageSleep(NextBlinkStepAt(now) - now);
    }
  }

  void StandardOutput(std::string_view dosBytes) override { session_.StandardOutput(dosBytes, true); }

  void Ending(platform::Machine& machine, int status) override {
    HoldLastSlide(machine);
    Present();
    session_.Snapshot(machine, Now());
    session_.FlushTranscript();
    ZedezoPageEnded(status);
  }

  bool KeyDown(std::string_view code, std::string_view key) override {
    const std::optional<platform::KeyPress> pc98 = Pc98KeyForEvent(code, key);
    if (pc98) keys_.Put(*pc98);
    return pc98.has_value();
  }

  bool TypeKeys(std::string_view script) override {
    const KeyScript parsed = ParseKeyScript(script);
    if (!parsed.Ok()) return false;
    for (const platform::KeyPress& key : parsed.keys) keys_.Put(key);
    return true;
  }

  bool SaveScreen(const std::string& path) override {
    std::string error;
    if (WritePng(path, shownFrame_.pixels.data(), kScreenWidth, kScreenHeight, &error)) return true;
    std::fprintf(stderr, "zedezo: cannot save the screen: %s\n", error.c_str());
    return false;
  }

 private:
  void Present() {
    const double now = Now();
    ShowText();
    Composite(Running(), now, session_.Settings().scanlines, frame_);
    pace_.Presented(now);
    needsPresent_ = false;
    // Most blink steps change nothing: the canvas keeps what it shows.
    if (shownOnce_ && frame_.pixels == shownFrame_.pixels) return;
    shownFrame_ = frame_;
    shownOnce_ = true;
    for (size_t i = 0; i < frame_.pixels.size(); ++i) {
      const uint32_t pixel = frame_.pixels[i];
      rgba_[4 * i + 0] = static_cast<uint8_t>(pixel >> 16);
      rgba_[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
      rgba_[4 * i + 2] = static_cast<uint8_t>(pixel);
      rgba_[4 * i + 3] = 0xFF;
    }
    ZedezoPageShow(rgba_.data());
  }

  void ShowText() {
    std::string dump = TextDump(Running().text);
    if (dump == shownText_) return;
    shownText_ = std::move(dump);
    ZedezoPageText(shownText_.c_str());
  }

  void PresentIfStale(double now) {
    if (needsPresent_ || pace_.BlinkMoved(now)) Present();
  }

  FrontEndClock clock_;
  Frame frame_;
  Frame shownFrame_;
  std::string shownText_;
  bool shownOnce_ = false;
  std::vector<uint8_t> rgba_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight * 4);
  PresentPace pace_;
  bool needsPresent_ = true;
  KeyBuffer keys_;
};

}  // namespace

std::unique_ptr<WebFrontEnd> MakeWebFrontEnd(HostSession& session) { return std::make_unique<PageFrontEnd>(session); }

}  // namespace host::web
