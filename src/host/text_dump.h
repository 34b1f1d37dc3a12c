// The text dump of a snapshot: the 25 rows of the text screen as UTF-8 (a
// double-byte character once), a line "--", then the 25 rows of 80
// attribute bytes in hex separated by blanks.
#pragma once

#include <string>

#include "text_screen.h"

namespace host {

std::string TextDump(const platform::TextScreen& text);

}  // namespace host
