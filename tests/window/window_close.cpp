#include "window_close.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window's title as the desktop shows it: _NET_WM_NAME (UTF-8), which
// SDL sets beside the Latin-1 WM_NAME.
std::string TitleOf(Display* x, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of title are read. A window lacking the
  // property, or holding it in another type, yields an empty title.
  if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(x, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return title;
}

// A window listed a moment ago may be gone when its title is asked for (a
// viewer that ends between the two): such a window is no error here, and
// Xlib's default handler would end the test process.
int IgnoreVanishedWindow(Display*, XErrorEvent*) { return 0; }

// Calls visit(display, window, title) for each top-level window until it
// answers true; false when none did or the display does not open.
template <class Visit>
bool ForEachTopLevel(const std::string& display, Visit visit) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  const XErrorHandler previous = XSetErrorHandler(IgnoreVanishedWindow);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  bool done = false;
  XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count && !done; ++i) done = visit(x, children[i], TitleOf(x, children[i]));
  if (children != nullptr) XFree(children);
  XCloseDisplay(x);
  XSetErrorHandler(previous);
  return done;
}

}  // namespace

bool AskWindowToClose(const std::string& display, const std::string& title) {
  return ForEachTopLevel(display, [&](Display* x, Window window, const std::string& name) {
    if (name != title) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // This only queues the event; XCloseDisplay in ForEachTopLevel sends it on to the server.
    return XSendEvent(x, window, False, NoEventMask, &event) != 0;
  });
}

std::vector<std::string> WindowTitles(const std::string& display) {
  std::vector<std::string> titles;
  // Answering false each time carries the walk to the last window.
  ForEachTopLevel(display, [&](Display*, Window, const std::string& title) {
    if (!title.empty()) titles.push_back(title);
    return false;
  });
  return titles;
}
