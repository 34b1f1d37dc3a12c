// Helpers the platform tests share: reading text rows back from the text
// screen, and a trace written to a temporary file and read back as lines.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"

namespace probe {

// Row `row` (0-based) of the text screen from `from` to `to` (0-based
// columns), one byte a cell; trailing blanks dropped.
inline std::string RowText(const platform::Machine& machine, int row, int from = 0, int to = pc98::kTextColumns - 1) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text.push_back(static_cast<char>(machine.text.characters[platform::TextScreen::Index(column, row)] & 0xFF));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline uint16_t WordAt(const platform::Machine& machine, int column, int row) {
  return machine.text.characters[platform::TextScreen::Index(column, row)];
}

inline uint8_t AttributeAt(const platform::Machine& machine, int column, int row) {
  return machine.text.attributes[platform::TextScreen::Index(column, row)];
}

// Opens the machine's trace on a file of its own; Lines() flushes and reads it.
class TraceFile {
 public:
  explicit TraceFile(platform::Machine& machine)
      : machine_(machine), path_(UniquePath()) {
    EXPECT_TRUE(machine_.trace.Open(path_.c_str()));
  }
  ~TraceFile() { std::remove(path_.c_str()); }

  // Of this test and this process: the same test may run at once in another
  // build or checkout, which shares the temporary folder.
  static std::string UniquePath() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "platform_trace_" + test->test_suite_name() + "_" + test->name() + "_" +
           std::to_string(getpid()) + ".jsonl";
  }

  std::vector<std::string> Lines() {
    machine_.trace.Flush();
    std::ifstream in(path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The lines whose event is `event`.
  std::vector<std::string> Events(const std::string& event) {
    std::vector<std::string> found;
    for (const std::string& line : Lines()) {
      if (line.find("\"ev\":\"" + event + "\"") != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  platform::Machine& machine_;
  std::string path_;
};

}  // namespace probe
