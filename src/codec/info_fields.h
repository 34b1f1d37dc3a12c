// Pieces the formats' rows share to build what `mag info` shows.
#pragma once

#include <cstdint>
#include <string>

#include "mag_contents.h"
#include "picture_format.h"

namespace codec {

// "1Ah"
std::string Hex2(unsigned value);
// "1A2Bh"
std::string Hex4(unsigned value);
const char* JsonBool(bool value);

// A data area's text line: "offset N, L bytes (the picture uses U)".
InfoField AreaLine(const char* label, uint64_t offset, const Span& span, uint64_t used);
// The same as a JSON object: {"offset": N, "length": L, "used": U}.
std::string AreaObject(uint64_t offset, const Span& span, uint64_t used);
// ... and as an object's member: "name": {"offset": N, ...}.
std::string AreaJson(const char* name, uint64_t offset, const Span& span, uint64_t used);

}  // namespace codec
