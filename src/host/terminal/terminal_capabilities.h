// What the terminal can show, from its replies to queries: a kitty graphics
// query, the cell size in pixels (CSI 16 t), the largest sixel image it
// draws (XTSMGRAPHICS, CSI ? 2 ; 1 ; 0 S), how wide it draws a box-drawing
// line (written on row 2, then a cursor position report) and the primary
// device attributes (CSI c), which every terminal answers last.
#pragma once

#include <string>
#include <string_view>

#include "host_settings.h"
#include "terminal_picture.h"

namespace host::terminal {

// The queries of what pictures the terminal shows.
inline constexpr std::string_view kKittyGraphicsQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
inline constexpr std::string_view kCellSizeQuery = "\x1b[16t";
inline constexpr std::string_view kSixelLimitQuery = "\x1b[?2;1;0S";
// xterm's own limit, taken when the terminal does not tell its own: it
// draws nothing at all of a larger image.
inline constexpr int kAssumedSixelLimit = 1000;
// The width query, then the device attributes query that ends every query.
// Row 2, not 1: a cursor report on row 1 reads like Shift+F3.
inline constexpr std::string_view kWidthAndEndQueries =
    "\x1b[2;1H\u2500\x1b[6n"
    "\x1b[c";

// Whether to ask for kitty graphics in the terminal that TERM, TMUX and STY
// (each null when unset) describe: not inside tmux or GNU screen, which take
// the query's APC string for the window title and pass no kitty images on.
bool KittyQueryWanted(const char* term, const char* tmux, const char* sty);

struct TerminalReplies {
  bool kittyGraphics = false;     // the graphics query answered OK
  bool sixel = false;             // the device attributes list 4
  bool deviceAttributes = false;  // their reply has come: nothing more will
  int cellWidth = 0, cellHeight = 0;  // pixels, 0 when not told
  int sixelMaxWidth = 0, sixelMaxHeight = 0;  // the largest sixel image; 0 when not told
  // East Asian ambiguous characters take two cells (the box-drawing line
  // moved the cursor by two); false when not told.
  bool ambiguousWide = false;
};

// Reads the replies found in bytes (which may hold typed keys too).
TerminalReplies ReadReplies(std::string_view bytes);

// The largest sixel image to send: what the terminal told, else
// kAssumedSixelLimit each way.
int SixelWidthLimit(const TerminalReplies& replies);
int SixelHeightLimit(const TerminalReplies& replies);

// The picture mode: the one asked for, else the best the replies allow.
PictureMode ChoosePictureMode(TerminalChoice asked, const TerminalReplies& replies);

}  // namespace host::terminal
