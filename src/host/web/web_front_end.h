// The web front-end: the composited screen on the page's canvas, the
// browser's keyboard and the page's key buttons as a PC-98 keyboard, real
// time. The machine runs in a worker of the page's or on the page's own
// thread; every wait of the program suspends it (Asyncify) and gives the
// browser its turn until a frame, a timer or a key wakes it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "front_end.h"

namespace host::web {

class WebFrontEnd : public FrontEnd {
 public:
  using FrontEnd::FrontEnd;

  // What the page hands over while the program runs or after it ended.
  // A browser key event: true when it is a key of the PC-98 keyboard (then
  // the page keeps it from the browser).
  virtual bool KeyDown(std::string_view code, std::string_view key) = 0;
  // Keys in the words of ZEDEZO_KEYS, from the page's key buttons; false
  // when a word is none of them.
  virtual bool TypeKeys(std::string_view script) = 0;
  // Writes the screen as shown to path as a PNG.
  virtual bool SaveScreen(const std::string& path) = 0;
};

std::unique_ptr<WebFrontEnd> MakeWebFrontEnd(HostSession& session);

}  // namespace host::web
