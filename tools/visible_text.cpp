/*
 * Passes outside text through VisibleText before it reaches a terminal.
 */
#include "visible_text.h"

#include <ostream>

#include "sjis.h"

namespace magtool {

// Decoding comes first, so VisibleText sees UTF-8, not Shift-JIS bytes.
std::string VisibleComment(std::string_view sjisText) { return VisibleText(sjis::ToUtf8(sjisText)); }

void ReportFileProblem(std::ostream& err, std::string_view command, std::string_view name, std::string_view reason) {
  // command is printed as given, unlike name and reason.
  err << "mag " << command << ": " << VisibleText(name) << ": " << VisibleText(reason) << std::endl;
}

}  // namespace magtool
