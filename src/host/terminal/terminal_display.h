// The screen as the terminal shows it: the picture protocol taken from a
// table by what the terminal replies (or by name), the picture laid out for
// the terminal's size, and the output that brings the terminal from what it
// shows to what the machine shows. It writes nothing itself: the front-end
// sends what it returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compositor.h"
#include "machine.h"
#include "terminal_capabilities.h"
#include "terminal_picture.h"
#include "terminal_protocol.h"

namespace host::terminal {

class TerminalDisplay {
 public:
  explicit TerminalDisplay(ProtocolTable protocols);

  // The capabilities to ask the terminal for: those the protocol named
  // `asked` reads, or every protocol's where asked is empty (detection),
  // and the width of an ambiguous character, which the text needs.
  CapabilitySet Wanted(std::string_view asked) const;
  // Takes the protocol named `asked`, else the first of the table that the
  // replies show the terminal draws (the last when none: it should be one
  // that every terminal draws).
  void Choose(std::string_view asked, const TerminalReplies& replies);
  const PictureProtocol& Protocol() const { return *protocol_; }
  const TerminalReplies& Replies() const { return replies_; }
  // Takes the replies to the queries of the asked capabilities asked again.
  void TakeFresh(const TerminalReplies& fresh, CapabilitySet asked) { TakeFreshReplies(replies_, fresh, asked); }

  // Lays the picture out for the terminal's new size: the output that
  // clears the screen, so that the next frame is drawn whole.
  std::string Relayout(const TerminalSize& size);
  const PictureLayout& Layout() const { return layout_; }

  // Whether the text layer goes as characters (else the picture shows it).
  bool TextAsCharacters() const;
  // The picture changes with time alone (blink and the cursor) only where
  // the picture itself shows the text layer.
  bool ChangesWithTime() const { return !TextAsCharacters(); }

  // The output that brings the terminal to show the machine at nowMs;
  // empty when nothing changed.
  std::string Present(const platform::Machine& machine, double nowMs, ScanlineChoice scanlines);

 private:
  ProtocolTable protocols_;
  PictureProtocol* protocol_;
  TerminalReplies replies_;
  TerminalSize size_;
  PictureLayout layout_;
  Frame frame_;
  Grid shownGrid_;
  std::optional<CursorPlace> shownCursor_;
};

}  // namespace host::terminal
