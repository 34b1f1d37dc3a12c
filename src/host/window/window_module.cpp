// The window front-end's entry points when it is loaded as a module: the
// viewer maps SDL and the libraries it brings only when a window is wanted,
// so a headless or terminal run starts without them.
#include "window_front_end.h"
#include "window_module.h"

extern "C" {

bool ZedezoWindowDisplayReachable() { return host::window::DisplayReachable(); }

host::FrontEnd* ZedezoMakeWindowFrontEnd(host::HostSession& session) {
  return host::window::MakeWindowFrontEnd(session).release();
}

}  // extern "C"
