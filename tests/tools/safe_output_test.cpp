// The safe output module in process: what a commit, an abandoned write and
// a target made by someone else in the meantime leave on the disk.
#include "safe_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mag_fixture.h"
#include "tool_run.h"

namespace magtool {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<uint8_t> kNew = {'n', 'e', 'w'};

TEST(OutputFileTest, NothingShowsUnderTheNameBeforeTheCommit) {
  mag_fixture::FixtureDir dir;
  const std::string target = dir.path() + "/OUT.png";
  std::string error;
  {
    OutputFile file;
    ASSERT_TRUE(file.Open(target, ExistingOutput::kKeep, &error)) << error;
    ASSERT_TRUE(file.Write(kNew.data(), kNew.size(), &error)) << error;
    EXPECT_FALSE(fs::exists(target));
    ASSERT_EQ(Names(dir.path()).size(), 1u);
    EXPECT_EQ(Names(dir.path())[0].rfind(".OUT.png-", 0), 0u) << Names(dir.path())[0];
  }
  EXPECT_TRUE(Names(dir.path()).empty()) << "an abandoned write leaves its temporary file";
  ASSERT_TRUE(WriteOutputFile(target, kNew, ExistingOutput::kKeep, &error)) << error;
  EXPECT_EQ(tool_test::ReadBytes(target), kNew);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OUT.png"});
}

// A file that appears under the name while the output is written is kept
// unless replacing was asked for.
TEST(OutputFileTest, AFileMadeMeanwhileIsKeptUnlessReplaced) {
  mag_fixture::FixtureDir dir;
  const std::string target = dir.path() + "/OUT.MAG";
  for (ExistingOutput existing : {ExistingOutput::kKeep, ExistingOutput::kReplace}) {
    fs::remove(target);
    std::string error;
    OutputFile file;
    ASSERT_TRUE(file.Open(target, existing, &error)) << error;
    ASSERT_TRUE(file.Write(kNew.data(), kNew.size(), &error)) << error;
    dir.Write("OUT.MAG", {'o', 'l', 'd'});
    const bool replace = existing == ExistingOutput::kReplace;
    EXPECT_EQ(file.Commit(&error), replace);
    if (!replace) {
      EXPECT_EQ(error, target + " exists already; -f replaces it");
    }
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    EXPECT_EQ(tool_test::ReadBytes(target), replace ? kNew : old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"OUT.MAG"});
  }
}

}  // namespace
}  // namespace magtool
