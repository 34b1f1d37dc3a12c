// What the terminal can show, from its replies to three queries: a kitty
// graphics query, the cell size in pixels (CSI 16 t) and the primary device
// attributes (CSI c), which every terminal answers last.
#pragma once

#include <string>
#include <string_view>

#include "host_settings.h"
#include "terminal_picture.h"

namespace host::terminal {

// The queries, in the order the replies are read.
inline constexpr std::string_view kCapabilityQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[16t"
    "\x1b[c";

struct TerminalReplies {
  bool kittyGraphics = false;     // the graphics query answered OK
  bool sixel = false;             // the device attributes list 4
  bool deviceAttributes = false;  // their reply has come: nothing more will
  int cellWidth = 0, cellHeight = 0;  // pixels, 0 when not told
};

// Reads the replies found in bytes (which may hold typed keys too).
TerminalReplies ReadReplies(std::string_view bytes);

// The picture mode: the one asked for, else the best the replies allow.
PictureMode ChoosePictureMode(TerminalChoice asked, const TerminalReplies& replies);

}  // namespace host::terminal
