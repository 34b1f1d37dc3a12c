/*
 * Turns the display setting into the front-end that runs the session. One asked for by name must
 * start or the process ends with status 1, while auto prefers a window, then a terminal, and
 * otherwise settles for the headless one.
 */
#include <cstdlib>

#include "front_end.h"
#include "headless.h"
#include "terminal/terminal_front_end.h"
#include "window/window_front_end.h"

namespace host {

std::unique_ptr<FrontEnd> ChooseFrontEnd(HostSession& session) {
  switch (session.Settings().display) {
    case DisplayChoice::kWindow:
    case DisplayChoice::kTerminal: {
      // The front-end asked for by name, or a clear message and the end.
      std::unique_ptr<FrontEnd> frontEnd = session.Settings().display == DisplayChoice::kWindow
                                               ? window::MakeWindowFrontEnd(session)
                                               : terminal::MakeTerminalFrontEnd(session);
      if (!frontEnd) std::exit(1);
      return frontEnd;
    }
    case DisplayChoice::kAuto:
      if (window::DisplayReachable()) return window::MakeWindowFrontEnd(session);
      if (terminal::StandardOutputIsTerminal()) {
        if (std::unique_ptr<FrontEnd> frontEnd = terminal::MakeTerminalFrontEnd(session)) return frontEnd;
      }
      // Also reached when standard output is a terminal but its front-end could not be made.
      break;
    case DisplayChoice::kNone: break;
  }
  return std::make_unique<HeadlessFrontEnd>(session);
}

}  // namespace host
