/*
 * Checks which SDL video drivers are to be tried, and in what order, for given display names and a
 * flag telling whether a window was asked for by name.
 */
#include "video_drivers.h"

#include <gtest/gtest.h>

namespace host::window {
namespace {

TEST(VideoDrivers, OnlyDriversThatShowAWindow) {
  struct Row {
    DisplayNames names;
    bool windowAskedFor;
    std::vector<std::string> want;
  };
  // An empty display name counts as a missing one. KMSDRM appears only in rows where the flag is
  // true.
  const Row rows[] = {
      {{":0", nullptr, nullptr}, false, {"x11"}},
      {{":0", "wayland-0", nullptr}, false, {"x11", "wayland"}},
      {{":0", "wayland-0", "wayland"}, false, {"wayland", "x11"}},  // the user's choice first
      {{":0", nullptr, "offscreen"}, false, {"x11"}},               // draws nowhere: never taken
      {{":0", nullptr, "dummy"}, true, {"x11", "KMSDRM"}},
      {{"", "", nullptr}, false, {}},
      {{nullptr, nullptr, nullptr}, true, {"KMSDRM"}},              // a console, asked for by name
  };
  for (const Row& row : rows) {
    // Streaming a null char pointer is undefined, hence the "-" for absent names.
    EXPECT_EQ(VideoDriversToTry(row.names, row.windowAskedFor), row.want)
        << (row.names.x11 ? row.names.x11 : "-") << " " << (row.names.wayland ? row.names.wayland : "-") << " "
        << (row.names.sdlDriver ? row.names.sdlDriver : "-");
  }
}

}  // namespace
}  // namespace host::window
