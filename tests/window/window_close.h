// Reading and closing top-level windows as a window manager does, for the
// tests. Kept apart from the tests because Xlib's macros clash with
// GoogleTest's names.
#pragma once

#include <string>
#include <vector>

// Sends WM_DELETE_WINDOW to the top-level window of this title on the X
// display; false when there is no such window.
bool AskWindowToClose(const std::string& display, const std::string& title);

// The titles of the top-level windows that have one.
std::vector<std::string> WindowTitles(const std::string& display);
