/*
 * Take copies the machine's graphics and text state, and Matches compares those copies with the
 * live machine field by field.
 */
#include "screen_state.h"

namespace host {
namespace {

// The flags are compared first, so a changed mode is found before the planes are walked.
bool SameGraphics(const platform::GraphicsHardware& a, const platform::GraphicsHardware& b) {
  return a.graphicsShown == b.graphicsShown && a.analogMode == b.analogMode && a.lines200 == b.lines200 &&
         a.palette == b.palette && a.planes == b.planes;
}

bool SameText(const platform::TextScreen& a, const platform::TextScreen& b) {
  return a.shown == b.shown && a.cursorShown == b.cursorShown && a.functionKeyLineShown == b.functionKeyLineShown &&
         a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow && a.attributes == b.attributes &&
         a.characters == b.characters;
}

}  // namespace

bool ScreenState::Matches(const platform::Machine& machine) const {
  // Until the first Take the copies hold only their defaults, which a machine not yet drawn could
  // equal.
  return taken_ && SameGraphics(graphics_, machine.graphics) && SameText(text_, machine.text);
}

void ScreenState::Take(const platform::Machine& machine) {
  graphics_ = machine.graphics;
  text_ = machine.text;
  taken_ = true;
}

}  // namespace host
