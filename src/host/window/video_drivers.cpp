/*
 * Turns the display variables into an ordered list of SDL driver names, and a failed driver into a
 * message; neither function calls SDL itself.
 */
#include "video_drivers.h"

#include <algorithm>
#include <string_view>

namespace host::window {
namespace {

constexpr std::string_view kX11 = "x11";
constexpr std::string_view kWayland = "wayland";
constexpr std::string_view kKernelModeSetting = "KMSDRM";

bool Named(const char* name) { return name != nullptr && *name != '\0'; }

bool Shows(std::string_view driver) { return driver == kX11 || driver == kWayland || driver == kKernelModeSetting; }

}  // namespace

std::vector<std::string> VideoDriversToTry(const DisplayNames& names, bool windowAskedFor) {
  std::vector<std::string> drivers;
  // With sdlDriver "x11" and both displays named, the list is x11, wayland: the second x11 is
  // dropped.
  auto add = [&](std::string_view driver) {
    if (std::find(drivers.begin(), drivers.end(), driver) == drivers.end()) drivers.emplace_back(driver);
  };
  // Named comes first because a string_view must not be built from null.
  if (Named(names.sdlDriver) && Shows(names.sdlDriver)) add(names.sdlDriver);
  if (Named(names.x11)) add(kX11);
  if (Named(names.wayland)) add(kWayland);
  if (windowAskedFor) add(kKernelModeSetting);
  return drivers;
}

std::string DriverFailure(const std::string& driver, const DisplayNames& names) {
  // An x11 the user chose without a DISPLAY falls through to the last message, as there is no name
  // to print.
  if (driver == kX11 && Named(names.x11)) return std::string("the X display ") + names.x11 + " does not answer";
  if (driver == kWayland && Named(names.wayland)) {
    return std::string("the Wayland display ") + names.wayland + " does not answer";
  }
  if (driver == kKernelModeSetting) return "no console display to draw on (KMSDRM)";
  return "the " + driver + " video driver does not start";
}

}  // namespace host::window
