#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "front_end.h"
#include "headless.h"
#include "terminal_front_end.h"
#include "window_module.h"

namespace host {
namespace {

// The host's own failures end with 2, apart from the program's 0 and 1.
constexpr int kHostFailure = 2;

// The window front-end lives in a module of its own, loaded on first need: linking SDL in would map some fifty libraries at every start.
class WindowModule {
 public:
  static WindowModule& Get() {
    static WindowModule module;
    return module;
  }
  bool DisplayReachable() const { return displayReachable_ != nullptr && displayReachable_(); }
  std::unique_ptr<FrontEnd> Make(HostSession& session) const {
    if (make_ == nullptr) return nullptr;
    return std::unique_ptr<FrontEnd>(make_(session));
  }
  const std::string& Problem() const { return problem_; }

 private:
  WindowModule() {
    void* handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      problem_ = dlerror();
      return;
    }
    displayReachable_ =
        reinterpret_cast<ZedezoWindowDisplayReachableFunction>(dlsym(handle, kWindowDisplayReachableSymbol));
    make_ = reinterpret_cast<ZedezoMakeWindowFrontEndFunction>(dlsym(handle, kMakeWindowFrontEndSymbol));
    if (displayReachable_ == nullptr || make_ == nullptr) problem_ = "the window module lacks its entry points";
  }

  // Beside the executable in the build tree; in an installed tree, in the
  // viewer's own folder under libexec, found from the executable's
  // own place so that a moved tree still works.
  static std::string ModulePath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return kWindowModuleName;
    const std::string path(self, static_cast<size_t>(length));
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string beside = folder + kWindowModuleName;
    if (access(beside.c_str(), F_OK) == 0) return beside;
    return folder + ZEDEZO_WINDOW_MODULE_FROM_BIN + "/" + kWindowModuleName;
  }

  ZedezoWindowDisplayReachableFunction displayReachable_ = nullptr;
  ZedezoMakeWindowFrontEndFunction make_ = nullptr;
  std::string problem_;
};

bool DisplayMayBeReachable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

std::unique_ptr<FrontEnd> ChooseFrontEnd(HostSession& session) {
  switch (session.Settings().display) {
    case DisplayChoice::kWindow: {
      std::unique_ptr<FrontEnd> frontEnd = WindowModule::Get().Make(session);
      if (!frontEnd) {
        if (!WindowModule::Get().Problem().empty()) {
          std::fprintf(stderr, "zedezo: no window: %s\n", WindowModule::Get().Problem().c_str());
        }
        std::exit(kHostFailure);
      }
      return frontEnd;
    }
    case DisplayChoice::kTerminal: {
      std::unique_ptr<FrontEnd> frontEnd = terminal::MakeTerminalFrontEnd(session);
      if (!frontEnd) std::exit(kHostFailure);
      return frontEnd;
    }
    case DisplayChoice::kAuto:
      // Only a desktop session makes loading the window module worth it.
      // A module that cannot be loaded says why, as a display that does
      // not answer does, before the viewer goes on without a window.
      if (DisplayMayBeReachable()) {
        if (WindowModule::Get().DisplayReachable()) {
          if (std::unique_ptr<FrontEnd> frontEnd = WindowModule::Get().Make(session)) return frontEnd;
        } else if (!WindowModule::Get().Problem().empty()) {
          std::fprintf(stderr, "zedezo: no window: %s\n", WindowModule::Get().Problem().c_str());
        }
      }
      if (terminal::StandardOutputIsTerminal()) {
        if (std::unique_ptr<FrontEnd> frontEnd = terminal::MakeTerminalFrontEnd(session)) return frontEnd;
      }
      break;
    case DisplayChoice::kNone: break;
  }
  return std::make_unique<HeadlessFrontEnd>(session);
}

}  // namespace host
