// The one interface through which the emulated machine reaches the front-end
// that runs it: waits, time, the program's standard output, the bell and the
// end.
// Everything hot (ports, planes, console) is plain code on the machine; only
// these rare calls go through virtual dispatch.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class Machine;

// What int 18h AH=00h gives: AL the character code, AH the key code.
struct KeyPress {
  uint8_t character = 0;
  uint8_t code = 0;
};

class HostPort {
 public:
  virtual ~HostPort() = default;

  // Emulated time in milliseconds since power-on. The frame clock and every
  // trace event read it.
  virtual double Now() const = 0;

  // Lets time pass until Now() >= ms. A virtual clock jumps there at once; a
  // real one may let the emulated time run ahead of real time, showing the
  // screen as it stood when the wait began, and sleeps only before what a
  // person observes (ScreenChanging, a key wait, the end).
  virtual void WaitUntil(double ms) = 0;

  // The program is about to change what the screen shows at once (a
  // palette write): a host whose emulated time has run ahead of real time
  // lets real time catch up first. The default does nothing.
  virtual void ScreenChanging() {}

  // Blocks until a key is there and gives it. Called for every int 18h AH=00h,
  // so a host that snapshots on each key wait does it here.
  virtual KeyPress WaitKey(Machine& machine) = 0;

  // Bytes the program wrote to DOS standard output, exactly as DOS delivers
  // them (LF already expanded to CR LF, Shift-JIS, console escapes included).
  virtual void StandardOutput(std::string_view dosBytes) = 0;

  // The program opened a file (in text mode or binary); its path is the
  // DOS layer's LastOpened. The default does nothing.
  virtual void FileOpened(bool textMode) { (void)textMode; }

  // The console was sent BEL (07h): a front-end that can make a sound or
  // pass the bell on does it; the default stays silent.
  virtual void Beep() {}

  // The program is ending with this status: present the last state, write the
  // last snapshot, flush the transcript. The machine ends the process right
  // after; a host inside a test may throw instead to get control back.
  virtual void Ending(Machine& machine, int status) = 0;
};

}  // namespace platform
