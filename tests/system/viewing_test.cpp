// Whole runs of the program, seen through the trace and the text dumps that
// the headless host writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mag_fixture.h"
#include "run_zedezo.h"

namespace {

using system_run::ReadFile;
using system_run::RunZedezo;

// The values of one field of the trace's events of one kind, in order.
std::vector<std::string> TraceValues(const std::string& trace, const std::string& ev, const std::string& field) {
  std::vector<std::string> values;
  size_t start = 0;
  for (size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = trace.substr(start, end - start);
    if (line.find("\"ev\":\"" + ev + "\"") == std::string::npos) continue;
    const std::string key = "\"" + field + "\":\"";
    const size_t at = line.find(key);
    if (at == std::string::npos) continue;
    const size_t begin = at + key.size();
    values.push_back(line.substr(begin, line.find('"', begin) - begin));
  }
  return values;
}

// Row (1-based) of a text dump: the first 25 lines are the screen's rows.
std::string DumpRow(const std::string& dump, int row) {
  size_t start = 0;
  for (int i = 1; i < row; ++i) start = dump.find('\n', start) + 1;
  std::string text = dump.substr(start, dump.find('\n', start) - start);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class ViewingTest : public ::testing::Test {
 protected:
  ViewingTest() {
    for (const char* name : {"A.MAG", "B.MAG", "C.MAG"}) {
      mag_fixture::Picture picture = mag_fixture::Gradient(64, 16);
      picture.comment = std::string("picture ") + name;
      pictures_.Write(name, mag_fixture::EncodeMag(picture));
    }
  }
  mag_fixture::FixtureDir pictures_;
  mag_fixture::FixtureDir output_;
};

TEST_F(ViewingTest, WithoutKeyWaitsEveryImageIsShownOnceInOrder) {
  const std::string trace = output_.path() + "/trace.jsonl";
  const system_run::Result result =
      RunZedezo(pictures_.path(), {"/K"}, {{"ZEDEZO_TRACE", trace}, {"ZEDEZO_SNAPSHOT", output_.path()}});
  EXPECT_EQ(result.status, 1);
  const std::string events = ReadFile(trace);
  const std::vector<std::string> opened = TraceValues(events, "open", "path");
  EXPECT_EQ(opened, (std::vector<std::string>{"A.DOC", "A.MAG", "B.DOC", "B.MAG", "C.DOC", "C.MAG"}));
  EXPECT_EQ(events.find("\"ev\":\"key\""), std::string::npos) << "no key is read";
  // Only the snapshot at exit: no key wait. The last name line stays.
  EXPECT_FALSE(std::filesystem::exists(output_.path() + "/0002.txt"));
  EXPECT_EQ(DumpRow(ReadFile(output_.path() + "/0001.txt"), 1).rfind("C.MAG  : picture C.MAG", 0), 0u);
}

TEST(ManyFilesTest, MoreFilesThanTheProgramListsAreNamedOnceOnStandardError) {
  struct Row {
    int files;
    std::string note;
  };
  const Row rows[] = {
      {1030, "zedezo: 1030 files match; the program lists the first 1024\n"},
      {1024, ""},
      {3, ""},
  };
  const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(16, 8));
  for (const Row& row : rows) {
    mag_fixture::FixtureDir folder;
    for (int i = 0; i < row.files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "P%04d.MAG", i);
      folder.Write(name, picture);
    }
    // Three pictures viewed, three key waits: the note comes once.
    const system_run::Result result = RunZedezo(folder.path(), {"*.MAG"}, {{"ZEDEZO_KEYS", "RET RET ESC"}});
    EXPECT_EQ(result.errors, row.note) << row.files << " files";
  }
}

TEST_F(ViewingTest, DocumentViewerOverThePictureAndBack) {
  pictures_.Write("B.DOC", {'a', 'b', 'o', 'u', 't', ' ', 'B', '\r', '\n'});
  const system_run::Result result = RunZedezo(pictures_.path(), {}, {{"ZEDEZO_KEYS", "RET HOME ESC ESC"},
                                                                     {"ZEDEZO_SNAPSHOT", output_.path()}});
  EXPECT_EQ(result.status, 1);
  // Snapshots at each key wait: A, B, the document, B again; then the exit.
  EXPECT_EQ(DumpRow(ReadFile(output_.path() + "/0002.txt"), 1).rfind("B.MAG  : picture B.MAG", 0), 0u);
  EXPECT_EQ(DumpRow(ReadFile(output_.path() + "/0003.txt"), 1), "about B");
  EXPECT_EQ(DumpRow(ReadFile(output_.path() + "/0004.txt"), 1).rfind("B.MAG  : picture B.MAG", 0), 0u);
  EXPECT_EQ(DumpRow(ReadFile(output_.path() + "/0005.txt"), 1), "") << "cleared at the end";
}

}  // namespace
