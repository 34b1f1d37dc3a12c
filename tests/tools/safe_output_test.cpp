// The safe output module in process: what a commit, an abandoned write and
// a target made by someone else in the meantime leave on the disk.
#include "safe_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

// A batch's outputs flushed together, in two folders: none shows under its
// name before its own commit, and each is whole after it.
TEST(OutputFileTest, OutputsFlushedTogetherShowOnlyWhenCommitted) {
  mag_fixture::FixtureDir dir;
  fs::create_directories(dir.path() + "/a");
  fs::create_directories(dir.path() + "/b");
  std::vector<std::unique_ptr<OutputFile>> outputs;
  std::vector<OutputFile*> files;
  std::vector<std::string> targets;
  std::string error;
  for (int i = 0; i < 6; ++i) {
    targets.push_back(dir.path() + (i % 2 ? "/a/" : "/b/") + std::to_string(i) + ".png");
    outputs.push_back(std::make_unique<OutputFile>());
    ASSERT_TRUE(outputs.back()->Open(targets.back(), ExistingOutput::kKeep, &error)) << error;
    const std::vector<uint8_t> bytes(1000 + i, static_cast<uint8_t>(i));
    ASSERT_TRUE(outputs.back()->Write(bytes.data(), bytes.size(), &error)) << error;
    files.push_back(outputs.back().get());
  }
  std::vector<std::string> errors;
  FlushTogether(files, &errors);
  EXPECT_EQ(errors, std::vector<std::string>(6));
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(fs::exists(targets[i])) << targets[i];
    ASSERT_TRUE(outputs[i]->Commit(&error, Flush::kSkip)) << error;
    EXPECT_EQ(tool_test::ReadBytes(targets[i]), std::vector<uint8_t>(1000 + i, static_cast<uint8_t>(i)));
  }
  EXPECT_EQ(Names(dir.path() + "/a"), (std::vector<std::string>{"1.png", "3.png", "5.png"}));
}

}  // namespace
}  // namespace magtool
