// mag info FILE...: everything the file's header says, the comment in
// UTF-8, the data areas and what the picture uses of them, and what is odd.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace magtool {

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The Shift-JIS comment as UTF-8 with control bytes shown as the Unicode
// control pictures (ESC as U+241B), which Shift-JIS cannot hold, so the
// display is unambiguous and nothing reaches the terminal raw.
std::string VisibleComment(std::string_view sjisText);

}  // namespace magtool
