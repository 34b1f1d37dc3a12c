// The findings of `mag check` and `mag info` as each format's reader
// gathers them: faults and remarks, and the comparison of what an area holds
// with what its picture uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_format.h"

namespace codec {

void Fault(std::vector<Finding>& findings, std::string text);
void Remark(std::vector<Finding>& findings, std::string text);

// Compares what the picture uses of an area with what the file holds of it
// (present) and what its header promised (declared).
void CompareArea(std::vector<Finding>& findings, const char* name, uint64_t present, uint64_t declared,
                 uint64_t used);

bool HasControlBytes(const std::string& text);

}  // namespace codec
