// Texts from outside (file names, comments, error texts that hold names)
// made safe to print on a terminal: control characters become visible
// marks, so a crafted name or comment can neither move the cursor nor send
// the terminal a command (a title, the clipboard). The viewer and the tool
// show every message that way.
#pragma once

#include <string>
#include <string_view>

namespace text {

// UTF-8 text with the C0 controls and DEL shown as the Unicode control
// pictures (ESC as U+241B), the C1 controls as "\u0085", and bytes that are
// not UTF-8 as "\xFF". Everything else is kept as it is.
std::string VisibleText(std::string_view utf8);

}  // namespace text
