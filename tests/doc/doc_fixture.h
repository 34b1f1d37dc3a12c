// What the document tests share: a machine with the viewer's screen set-up,
// a scratch directory for document files, and the text screen read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos.h"
#include "machine.h"
#include "sjis.h"
#include "test_host.h"
#include "text_console.h"

namespace doc_test {

// A fresh host directory with an 8.3 name, so that its DOS path is the host
// path with "C:" before it; removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/zdXXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes the bytes into a file of that name; gives its DOS path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
    return DosPath(name);
  }
  std::string DosPath(const std::string& name) const { return "C:" + path_ + "/" + name; }

 private:
  std::string path_;
};

// A machine set up as the viewer runs it: the function-key line hidden, the
// window the whole 80 x 25 screen, no move down at the right edge.
class ViewerScreen : public ::testing::Test {
 protected:
  ViewerScreen() {
    DosWrite("\x1b[>1h", 5);
    SetWindow(1, 1, 80, 25);
    SetWrapAdvance(0);
    pc.host.ClearOutput();
  }

  // The 80 character words of a screen row (1-based).
  std::vector<uint16_t> Row(int row) {
    const platform::TextScreen& text = pc.machine().text;
    const auto first = text.characters.begin() + platform::TextScreen::Index(0, row - 1);
    return {first, first + pc98::kTextColumns};
  }

  // The character words that Shift-JIS bytes leave on a row: one cell an
  // ANK byte, two cells with the same word a double-byte character, then
  // blanks to the right edge.
  static std::vector<uint16_t> RowOf(const std::string& sjisBytes) {
    std::vector<uint16_t> cells;
    for (size_t i = 0; i < sjisBytes.size(); ++i) {
      const uint8_t byte = static_cast<uint8_t>(sjisBytes[i]);
      if (sjis::IsLeadByte(byte) && i + 1 < sjisBytes.size()) {
        const uint16_t jis = sjis::ToJis(byte, static_cast<uint8_t>(sjisBytes[++i]));
        const uint16_t word = static_cast<uint16_t>(((jis >> 8) - 0x20) | ((jis & 0xFF) << 8));
        cells.insert(cells.end(), 2, word);
      } else {
        cells.push_back(byte);
      }
    }
    cells.resize(pc98::kTextColumns, 0x20);
    return cells;
  }

  // A row as text, for rows that hold only ANK characters.
  std::string RowText(int row) {
    std::string text;
    for (uint16_t word : Row(row)) text += static_cast<char>(word);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  testing_host::TestMachine pc;
};

}  // namespace doc_test
