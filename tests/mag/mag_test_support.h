// What the viewer's loader tests share: a machine with a fixture directory
// as drive T:, the program-wide picture state cleared, and readers for the
// program's output and the hardware trace.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "picture_state.h"
#include "resident_palette.h"
#include "show_mag_file.h"
#include "sjis.h"
#include "test_host.h"

// The program's text as it reaches standard output: Shift-JIS, LF as CR LF.
inline std::string DosText(const std::string& utf8) {
  std::string sjisText;
  EXPECT_TRUE(sjis::FromUtf8(utf8, &sjisText)) << utf8;
  std::string out;
  for (char c : sjisText) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() {
    currentPicture = {};
    lineRing = {};
    flagLine = {};
    residentPalette = {};
    machine().dos.MapDrive('T', dir.path());
  }

  platform::Machine& machine() { return test.machine(); }
  platform::GraphicsHardware& graphics() { return machine().graphics; }

  // Writes the file into drive T: and gives its DOS path.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    dir.Write(name, bytes);
    return "T:\\" + name;
  }
  // Loads the file; gives the exit status, or -1 when it returned.
  int Show(const std::string& dosPath) {
    return testing_host::StatusOf([&] { ShowMagFile(dosPath.c_str()); });
  }
  std::string Output() const { return test.host.Output(); }
  std::vector<uint8_t> Pixels(int x, int y, int width, int height) {
    return mag_fixture::ReadPixels(graphics(), x, y, width, height);
  }

  void StartTrace() { ASSERT_TRUE(machine().trace.Open((dir.path() + "/trace.jsonl").c_str())); }
  // The trace lines of one event.
  std::vector<std::string> TraceOf(const std::string& event) {
    machine().trace.Flush();
    std::ifstream in(dir.path() + "/trace.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.find("\"ev\":\"" + event + "\"") != std::string::npos) lines.push_back(line.substr(line.find("\"ev\"")));
    }
    return lines;
  }

  testing_host::TestMachine test;
  mag_fixture::FixtureDir dir;
};
