// The tool's texts from outside made safe to print on a terminal, as every
// message of the viewer is (visible_marks.h).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "visible_marks.h"

namespace magtool {

using text::VisibleText;

// A Shift-JIS comment in UTF-8, made visible the same way.
std::string VisibleComment(std::string_view sjisText);

// Prints "mag COMMAND: NAME: REASON" on err, name and reason made visible,
// and flushes it, so each file's result shows when it is known.
void ReportFileProblem(std::ostream& err, std::string_view command, std::string_view name, std::string_view reason);

}  // namespace magtool
