// Texts from outside (file names, comments, error texts that hold names)
// made safe to print on a terminal: control characters become visible
// marks, so a crafted name or comment can neither move the cursor nor send
// the terminal a command (a title, the clipboard).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace magtool {

// UTF-8 text with the C0 controls and DEL shown as the Unicode control
// pictures (ESC as U+241B), the C1 controls as "\u0085", and bytes that are
// not UTF-8 as "\xFF". Everything else is kept as it is.
std::string VisibleText(std::string_view utf8);

// A Shift-JIS comment in UTF-8, made visible the same way.
std::string VisibleComment(std::string_view sjisText);

// Prints "mag COMMAND: NAME: REASON" on err, name and reason made visible,
// and flushes it, so each file's result shows when it is known.
void ReportFileProblem(std::ostream& err, std::string_view command, std::string_view name, std::string_view reason);

}  // namespace magtool
