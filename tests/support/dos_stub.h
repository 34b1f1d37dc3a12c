// Self-extracting archives for the tests, made as PC-98 archivers made
// them: a small MS-DOS program (an "MZ" header, a few bytes of code and the
// extractor's table of method names, which look like the start of an LZH
// header) with the archive behind its image. The program is never run.
#pragma once

#include <cstdint>
#include <vector>

namespace dos_stub {

using Bytes = std::vector<uint8_t>;

// The program alone: its header's page counts give its image as the whole
// of it.
Bytes Program();

// The program, then gap (what some extractors keep behind their image),
// then the archive.
Bytes SelfExtracting(const Bytes& archive, const Bytes& gap = {});

// Bytes that begin as an LZH member header does but are none, for gaps that
// must not be taken for the archive: a level 0 header whose checksum is
// wrong, one whose checksum is right but whose data runs past any archive,
// and a level 2 header followed by no member.
Bytes BadChecksumHeader();
Bytes HeaderPastTheEnd();
Bytes LoneLevel2Header();

}  // namespace dos_stub
