// Keys as the PC-98 keyboard BIOS gives them (character code, key code), for
// tests that feed the program keys.
#pragma once

#include <cstdint>

namespace test_keys {

struct Key {
  uint8_t character;
  uint8_t code;
};

constexpr Key kEsc{0x1B, 0x00};
constexpr Key kMain2{'2', 0x02};
constexpr Key kMain4{'4', 0x04};
constexpr Key kMain8{'8', 0x08};
constexpr Key kReturn{0x0D, 0x1C};
constexpr Key kSlash{'/', 0x32};
constexpr Key kSpace{0x20, 0x34};
constexpr Key kRollUp{0x00, 0x36};
constexpr Key kRollDown{0x00, 0x37};
constexpr Key kIns{0x00, 0x38};
constexpr Key kDel{0x00, 0x39};
constexpr Key kUp{0x00, 0x3A};
constexpr Key kLeft{0x00, 0x3B};
constexpr Key kRight{0x00, 0x3C};
constexpr Key kDown{0x00, 0x3D};
constexpr Key kHome{0x00, 0x3E};
constexpr Key kPad8{'8', 0x43};
constexpr Key kPad4{'4', 0x46};
constexpr Key kPad6{'6', 0x48};
constexpr Key kPad2{'2', 0x4B};

}  // namespace test_keys
