/*
 * Chooses a picture protocol, fits the picture to the terminal and returns the bytes that turn the
 * shown screen into the machine's current one. Choose stores the replies and the protocol that
 * Relayout fits with, and Present draws by the size and layout Relayout stored. shownGrid_ and
 * shownCursor_ carry what was last sent from one Present to the next; Relayout empties them.
 */
#include "terminal_display.h"

#include <utility>

namespace host::terminal {

// The table must not be empty, as back() is taken at once. protocol_ points into protocols_, so
// that member has to be declared first.
TerminalDisplay::TerminalDisplay(ProtocolTable protocols)
    : protocols_(std::move(protocols)), protocol_(protocols_.back().get()) {}

CapabilitySet TerminalDisplay::Wanted(std::string_view asked) const {
  CapabilitySet wanted = static_cast<CapabilitySet>(Capability::kAmbiguousWidth);
  for (const auto& protocol : protocols_) {
    if (asked.empty() || protocol->Name() == asked) wanted |= protocol->Needs();
  }
  return wanted;
}

void TerminalDisplay::Choose(std::string_view asked, const TerminalReplies& replies) {
  replies_ = replies;
  // The fallback when nothing matches, an unknown name included.
  protocol_ = protocols_.back().get();
  for (const auto& protocol : protocols_) {
    if (asked.empty() ? protocol->DrawnBy(replies) : protocol->Name() == asked) {
      protocol_ = protocol.get();
      return;
    }
  }
}

std::string TerminalDisplay::Relayout(const TerminalSize& size) {
  size_ = size;
  layout_ = protocol_->Fit(size, replies_);
  protocol_->Forget();
  shownGrid_ = Grid{};
  // An empty optional differs from every CursorPlace, so the next Present sends the cursor's state
  // even if it is hidden.
  shownCursor_.reset();
  return "\x1b[0m\x1b[2J" + std::string(protocol_->DeletePictures());
}

bool TerminalDisplay::TextAsCharacters() const { return layout_.reduced || protocol_->TextAlwaysAsCharacters(); }

std::string TerminalDisplay::Present(const platform::Machine& machine, double nowMs, ScanlineChoice scanlines) {
  const bool textAsCharacters = TextAsCharacters();
  if (textAsCharacters) {
    // The text layer goes out as characters: composite the graphics alone.
    // A reduced picture has no room for blank scanlines, which would only
    // darken it.
    CompositeGraphics(machine, ScanlineChoice::kDouble, frame_);
  } else {
    Composite(machine, nowMs, scanlines, frame_);
  }
  Grid grid(size_.columns, size_.rows);
  PictureUpdate update{frame_,     machine.text, textAsCharacters, replies_.ambiguousWide, replies_.decodesUtf8,
                       shownGrid_, grid};
  std::string out = protocol_->Changes(layout_, update);
  const CursorPlace cursor = textAsCharacters ? TextCursorPlace(machine.text, layout_) : CursorPlace{};
  // Drawing may have moved the cursor, so any output is followed by its place again.
  if (!out.empty() || shownCursor_ != cursor) {
    if (cursor.shown) {
      // Terminal positions count from 1: row 0, column 4 goes out as 1;5.
      out += "\x1b[" + std::to_string(cursor.row + 1) + ";" + std::to_string(cursor.column + 1) + "H\x1b[?25h";
    } else {
      out += "\x1b[?25l";
    }
    shownCursor_ = cursor;
  }
  shownGrid_ = std::move(grid);
  return out;
}

}  // namespace host::terminal
