// What the DOS tests share: a fresh machine, a scratch host directory mapped
// as drive D:, files made in it, and the machine's trace read back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dos.h"
#include "machine.h"
#include "sjis.h"
#include "test_host.h"

namespace dos_test {

class DosTest : public ::testing::Test {
 protected:
  DosTest() {
    std::string pattern = testing::TempDir() + "dsXXXXXX";
    root_ = mkdtemp(pattern.data());
    dos().MapDrive('D', root_);
  }
  ~DosTest() override { std::filesystem::remove_all(root_); }

  platform::Dos& dos() { return pc.machine().dos; }
  const std::string& Root() const { return root_; }
  std::string HostPathOf(const std::string& name) const { return root_ + "/" + name; }

  // Writes a file (name in UTF-8, relative to the scratch directory).
  void Write(const std::string& name, const std::string& bytes = "x") const {
    std::ofstream(HostPathOf(name), std::ios::binary) << bytes;
  }
  void MakeDirectory(const std::string& name) const { std::filesystem::create_directory(HostPathOf(name)); }

  // Writes the files one after another with a pause between them that is
  // longer than the file system's clock tick, so each gets its own birth time.
  void WriteInOrder(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      Write(name);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }

  // Every name a search delivers, in order; empty when find-first fails.
  std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    platform::DosFindRecord record;
    for (bool found = dos().FindFirst(pattern.c_str(), 0, &record); found; found = dos().FindNext(&record)) {
      names.push_back(record.name);
    }
    return names;
  }

  // The whole content of a DOS file as the mode delivers it; "<open failed>"
  // when it does not open.
  std::string ReadAll(const std::string& dosPath, platform::DosOpenMode mode = platform::DosOpenMode::kBinary) {
    const int handle = dos().Open(dosPath.c_str(), mode);
    if (handle < 0) return "<open failed>";
    std::string content;
    char buffer[7];  // small, so reads cross the platform's buffer edges often
    for (;;) {
      const platform::DosReadResult got = dos().Read(handle, buffer, sizeof(buffer));
      EXPECT_FALSE(got.error) << dosPath;
      if (got.error || got.count == 0) break;
      content.append(buffer, got.count);
    }
    dos().Close(handle);
    return content;
  }

  static std::string ToSjis(const std::string& utf8) {
    std::string bytes;
    EXPECT_TRUE(sjis::FromUtf8(utf8, &bytes)) << utf8;
    return bytes;
  }

  testing_host::TestMachine pc;

 private:
  std::string root_;
};

// The machine's trace on a file of its own; Lines() flushes and reads it.
class TraceLines {
 public:
  explicit TraceLines(platform::Machine& machine)
      : machine_(machine), path_(testing::TempDir() + "dos_trace_" + std::to_string(getpid())) {
    EXPECT_TRUE(machine_.trace.Open(path_.c_str()));
  }
  ~TraceLines() { std::filesystem::remove(path_); }

  std::vector<std::string> Lines() {
    machine_.trace.Flush();
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  platform::Machine& machine_;
  std::string path_;
};

}  // namespace dos_test
