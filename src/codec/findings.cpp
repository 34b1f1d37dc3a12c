/*
 * Appends findings to the caller's list, true marking a fault and false a remark, and turns an
 * area's byte counts into at most one of them.
 */
#include "findings.h"

namespace codec {

using std::to_string;

void Fault(std::vector<Finding>& findings, std::string text) { findings.push_back({true, std::move(text)}); }
void Remark(std::vector<Finding>& findings, std::string text) { findings.push_back({false, std::move(text)}); }

void CompareArea(std::vector<Finding>& findings, const char* name, uint64_t present, uint64_t declared,
                 uint64_t used) {
  // With 10 bytes present and 15 used, a declared 20 adds "cut short"; a declared 10 leaves it
  // out.
  if (present < used) {
    Fault(findings, std::string(name) + " holds " + to_string(present) + " bytes, the picture needs " +
                        to_string(used) + (present < declared ? " (the file is cut short)" : ""));
  } else if (present > used) {
    const uint64_t unused = present - used;
    Remark(findings, std::string(name) + " holds " + to_string(unused) + (unused == 1 ? " byte" : " bytes") +
                         " the picture does not use");
  }
}

bool HasControlBytes(const std::string& text) {
  // Unsigned, so that Shift-JIS bytes from 80h up do not turn negative and count as below 20h.
  for (unsigned char byte : text) {
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

}  // namespace codec
