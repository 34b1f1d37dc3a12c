// Which of SDL's video drivers the window may use. Only drivers that put a
// picture where a person sees it: SDL falls back to "offscreen" when no
// display answers, whose window is invisible and gets no keys.
#pragma once

#include <string>
#include <vector>

namespace host::window {

// What the environment says about displays; a null or empty name is unset.
struct DisplayNames {
  const char* x11 = nullptr;          // DISPLAY
  const char* wayland = nullptr;      // WAYLAND_DISPLAY
  const char* sdlDriver = nullptr;    // SDL_VIDEODRIVER, the user's choice
};

// The drivers to try, in order: the user's choice first when it is one that
// shows, then X11 and Wayland when their display is named, and the console's
// kernel mode setting when a window was asked for by name (in auto mode the
// terminal is the better answer on a console).
std::vector<std::string> VideoDriversToTry(const DisplayNames& names, bool windowAskedFor);

// Why a driver did not start, in the user's terms (SDL only says "x11 not
// available").
std::string DriverFailure(const std::string& driver, const DisplayNames& names);

}  // namespace host::window
