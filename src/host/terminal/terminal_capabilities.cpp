#include "terminal_capabilities.h"

#include <vector>

namespace host::terminal {
namespace {

std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

}  // namespace

bool KittyQueryWanted(const char* term, const char* tmux, const char* sty) {
  if (tmux != nullptr || sty != nullptr) return false;
  const std::string_view name = term != nullptr ? term : "";
  return !name.starts_with("screen") && !name.starts_with("tmux");
}

TerminalReplies ReadReplies(std::string_view bytes) {
  TerminalReplies replies;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    if (bytes[i + 1] == '_') {
      // ESC _ G i=31;OK ESC \ answers the graphics query.
      const size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) break;
      const std::string_view body = bytes.substr(i + 2, end - i - 2);
      if (body.starts_with("Gi=31") && body.ends_with(";OK")) replies.kittyGraphics = true;
      i = end + 1;
    } else if (bytes[i + 1] == '[') {
      size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3F) ++j;
      if (j == bytes.size()) break;
      const std::string_view parameters = bytes.substr(i + 2, j - i - 2);
      if (bytes[j] == 'c' && parameters.starts_with("?")) {
        replies.deviceAttributes = true;
        const std::vector<int> attributes = Numbers(parameters.substr(1));
        for (size_t k = 1; k < attributes.size(); ++k) replies.sixel = replies.sixel || attributes[k] == 4;
      } else if (bytes[j] == 'R') {
        // The cursor report after the line drawn from column 1 of row 2.
        const std::vector<int> numbers = Numbers(parameters);
        if (numbers.size() == 2 && numbers[0] == 2) replies.ambiguousWide = numbers[1] == 3;
      } else if (bytes[j] == 'S' && parameters.starts_with("?")) {
        // CSI ? 2 ; 0 ; width ; height S: the graphics geometry, status 0 (success).
        const std::vector<int> numbers = Numbers(parameters.substr(1));
        if (numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0 && numbers[2] > 0 && numbers[3] > 0) {
          replies.sixelMaxWidth = numbers[2], replies.sixelMaxHeight = numbers[3];
        }
      } else if (bytes[j] == 't') {
        const std::vector<int> numbers = Numbers(parameters);
        if (numbers.size() == 3 && numbers[0] == 6) replies.cellHeight = numbers[1], replies.cellWidth = numbers[2];
      }
      i = j;
    }
  }
  return replies;
}

int SixelWidthLimit(const TerminalReplies& replies) {
  return replies.sixelMaxWidth > 0 ? replies.sixelMaxWidth : kAssumedSixelLimit;
}

int SixelHeightLimit(const TerminalReplies& replies) {
  return replies.sixelMaxHeight > 0 ? replies.sixelMaxHeight : kAssumedSixelLimit;
}

PictureMode ChoosePictureMode(TerminalChoice asked, const TerminalReplies& replies) {
  switch (asked) {
    case TerminalChoice::kKitty: return PictureMode::kKitty;
    case TerminalChoice::kSixel: return PictureMode::kSixel;
    case TerminalChoice::kBlocks: return PictureMode::kBlocks;
    case TerminalChoice::kDetect: break;
  }
  if (replies.kittyGraphics) return PictureMode::kKitty;
  if (replies.sixel) return PictureMode::kSixel;
  return PictureMode::kBlocks;
}

}  // namespace host::terminal
