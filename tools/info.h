// mag info FILE...: everything the file's header says, the comment in
// UTF-8, the data areas and what the picture uses of them, and what is odd.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace magtool {

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace magtool
