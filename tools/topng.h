// mag topng [-o DIR] FILE...: each MAG file to a PNG of the pixels the viewer
// shows, files converted in parallel; one failed file never stops the others.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render.h"

namespace magtool {

// errIsTerminal: err is a terminal, so a batch shows a progress bar there.
int RunTopng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal);

// One file, start to end, compressing on up to workers threads: false with
// the reason.
bool ConvertToPng(const std::string& magPath, const std::string& pngPath, const RenderOptions& options,
                  int workers, std::string* error);

}  // namespace magtool
