// MS-DOS executables, read only as far as their "MZ" header: how many bytes
// of the file DOS loads as the program. A self-extracting archive is such a
// program (its extractor) with the archive stored behind that image; the
// program itself is never run.
#pragma once

#include <cstdint>
#include <optional>

#include "read_only_file.h"

namespace containers {

// Where the program's image ends in the file, as its header gives it; none
// when the file is no MS-DOS executable (no "MZ" header, or a header whose
// sizes contradict each other).
std::optional<uint64_t> DosImageEnd(const ReadOnlyFile& file);

}  // namespace containers
