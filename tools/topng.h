// mag topng [-o DIR] FILE...: each MAG or MAKI01 file to a PNG of the pixels the viewer
// shows, files converted in parallel; one failed file never stops the others,
// and an existing PNG is kept unless --force.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render.h"
#include "safe_output.h"

namespace magtool {

// errIsTerminal: err is a terminal, so a batch shows a progress bar there.
int RunTopng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool errIsTerminal);

// One MAG or MAKI01 file's bytes to a PNG file, compressing on up to
// workers threads: written into png, opened for pngPath, for the caller to
// commit; false with the reason.
bool ConvertToPng(std::vector<uint8_t> pictureBytes, const std::string& pngPath, const codec::RenderOptions& options,
                  ExistingOutput existing, int workers, OutputFile* png, std::string* error);

}  // namespace magtool
