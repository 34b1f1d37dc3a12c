// A way of drawing the picture in a terminal, behind one interface: which
// capability replies it needs, whether the replies show that the terminal
// draws it, how large a picture it shows in a terminal of a given size, and
// what it sends when the picture changes. The display goes down a table of
// protocols, in order, and takes the first the terminal draws.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compositor.h"
#include "terminal_capabilities.h"
#include "terminal_picture.h"
#include "text_screen.h"

namespace host::terminal {

// The terminal's size in cells, and a cell's pixels (as its window size or
// its reply tells, else a guess).
struct TerminalSize {
  int columns = 80, rows = 24;
  int cellWidth = 10, cellHeight = 20;
};

// What a protocol draws from, and the characters it draws over the picture.
struct PictureUpdate {
  // The composited screen: the graphics alone where the text layer goes as
  // characters.
  const Frame& frame;
  const platform::TextScreen& text;
  bool textAsCharacters;
  bool ambiguousWide;
  // The terminal reads UTF-8; else it has no half block character, and
  // half blocks go as blank cells in the mean of their two pixels.
  bool unicode;
  const Grid& shown;  // the characters the terminal shows now
  Grid& grid;         // the characters it is to show: blank on entry
};

class PictureProtocol {
 public:
  virtual ~PictureProtocol() = default;

  // Its name, as ZEDEZO_TERMINAL asks for it.
  virtual std::string_view Name() const = 0;
  // The capabilities whose replies it reads.
  virtual CapabilitySet Needs() const = 0;
  // Whether the replies show that the terminal draws it.
  virtual bool DrawnBy(const TerminalReplies& replies) const = 0;
  // The capabilities to ask again when the terminal's size changes (xterm
  // tells its window size as its largest sixel image).
  virtual CapabilitySet AskedAgainOnResize() const { return 0; }
  // Where the picture goes in a terminal of this size, and how large.
  virtual PictureLayout Fit(const TerminalSize& size, const TerminalReplies& replies) const = 0;
  // True when the text layer goes as characters over a picture of any
  // size; else only over a reduced one, whose dots would lose it.
  virtual bool TextAlwaysAsCharacters() const { return false; }
  // The shortest time between two frames sent, so that a fade does not
  // flood a slow line.
  virtual double FrameGapMs() const = 0;
  // What deletes its pictures from the screen, which clearing the
  // characters leaves; empty when that clears them too.
  virtual std::string_view DeletePictures() const { return {}; }

  // The output that turns what the terminal shows into the update's frame
  // and characters (which it draws into update.grid), and nothing where
  // nothing changed.
  virtual std::string Changes(const PictureLayout& layout, PictureUpdate& update) = 0;
  // The screen was cleared: none of its picture shows any more.
  virtual void Forget() = 0;
};

using ProtocolTable = std::vector<std::unique_ptr<PictureProtocol>>;

// kitty graphics, sixels, half blocks: the order detection tries them in.
ProtocolTable StandardProtocols();

}  // namespace host::terminal
