// The window front-end: the composited screen in an SDL window, scaled by
// whole numbers, the host keyboard as a PC-98 keyboard, real time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "front_end.h"
#include "host_settings.h"

namespace host::window {

// True when a window can be opened: a display is named and SDL's video
// starts on a driver that shows it (never SDL's invisible offscreen one).
// Leaves the video started when it answers true; says why on standard error
// when it answers false.
bool DisplayReachable();

// The window front-end, or nothing (with the reason on standard error) when
// SDL's video does not start on a driver that shows a window. Opens no window yet: that waits for the
// program's first wait, so the usage text and command-line errors never
// open one.
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(HostSession& session);

// Where the 640 x 400 picture goes in an output of width x height pixels:
// the largest whole scale that fits (of 640 x 480 with 4:3), centred, the
// rest black; an output smaller than one scale shrinks it to fit. With fill
// the picture takes the largest size of its shape that fits, at any scale.
struct PictureRectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRectangle&) const = default;
};
PictureRectangle PictureRect(int width, int height, AspectChoice aspect, bool fill = false);

// The largest whole scale (at least 1) whose window fits a desktop area of
// width x height.
int LargestScaleThatFits(int desktopWidth, int desktopHeight, AspectChoice aspect);

// The window's title for the picture at this DOS path (as UTF-8): its file
// name and the viewer's, "LANDSCAP.MAG — ZEDEZO"; "ZEDEZO" before any. A
// font problem follows, as a desktop launch shows no standard error.
std::string WindowTitle(std::string_view dosPathUtf8, const std::string& fontProblem = "");

// The window's starting scale: the one asked for, or else the largest that
// fits.
int StartingScale(int asked, int desktopWidth, int desktopHeight, AspectChoice aspect);

}  // namespace host::window
