// The tool over folders within folders: without -r a folder stands for the
// MAG files directly in it; with -r for those of the whole tree in path
// order, each PNG written in the matching subfolder of -o. Links to folders
// lead into no loop, and a subfolder that cannot be listed is named while
// the others still convert.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "mag_fixture.h"
#include "tool_run.h"

namespace magtool {
namespace {

namespace fs = std::filesystem;

class FolderTreeTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  std::string pics = dir.path() + "/pics";

  void SetUp() override {
    const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8));
    for (const char* name : {"top.MAG", "1992/A.MAG", "1991/B.MAG", "1991/A.MAG", "1992/deep/C.MAG", "locked/D.MAG"}) {
      fs::create_directories(fs::path(pics + "/" + name).parent_path());
      dir.Write("pics/" + std::string(name), picture);
    }
    dir.Write("pics/notes.txt", {'h', 'i', '\n'});
    fs::create_directory_symlink("..", pics + "/1992/up");   // back to the top: a loop
    fs::create_directory_symlink("1991", pics + "/again");   // a folder walked already
    fs::create_directory_symlink("/nowhere", pics + "/gone");  // dangling: no folder
    // Nobody may read it; the tool refuses it even to root.
    chmod((pics + "/locked").c_str(), 0);
  }
  void TearDown() override { chmod((pics + "/locked").c_str(), 0755); }
};

TEST_F(FolderTreeTest, RecursiveWalksTheTreeInPathOrder) {
  const tool_test::Run check = tool_test::RunMag({"check", "-r", pics});
  EXPECT_EQ(check.status, 1) << check.err;
  EXPECT_EQ(check.out, pics + "/1991/A.MAG: ok\n" + pics + "/1991/B.MAG: ok\n" + pics + "/1992/A.MAG: ok\n" + pics +
                           "/1992/deep/C.MAG: ok\n" + pics + "/locked: fails\n  cannot list the folder: Permission denied\n" +
                           pics + "/top.MAG: ok\n");
  const tool_test::Run flat = tool_test::RunMag({"check", pics});
  EXPECT_EQ(flat.status, 0) << flat.err;
  EXPECT_EQ(flat.out, pics + "/top.MAG: ok\n");
  // Several folders in argument order; the link back up leads nowhere new.
  const tool_test::Run several = tool_test::RunMag({"check", "--recursive", pics + "/1992", pics + "/1991"});
  EXPECT_EQ(several.status, 1) << several.err;
  EXPECT_EQ(several.out, pics + "/1992/A.MAG: ok\n" + pics + "/1992/deep/C.MAG: ok\n" + pics + "/1992/up/1991/A.MAG: ok\n" +
                             pics + "/1992/up/1991/B.MAG: ok\n" + pics + "/1992/up/locked: fails\n" +
                             "  cannot list the folder: Permission denied\n" + pics + "/1992/up/top.MAG: ok\n" + pics +
                             "/1991/A.MAG: ok\n" + pics + "/1991/B.MAG: ok\n");
}

TEST_F(FolderTreeTest, AFolderOfFoldersWithoutRecursiveSaysHow) {
  fs::create_directories(dir.path() + "/years/1991");
  dir.Write("years/1991/A.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8)));
  const tool_test::Run run = tool_test::RunMag({"check", dir.path() + "/years"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, dir.path() + "/years: fails\n  no MAG files in the folder (-r reads its subfolders)\n");
}

TEST_F(FolderTreeTest, TopngWritesEachPictureInTheMatchingSubfolder) {
  const std::string out = dir.path() + "/out";
  const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-r", "-o", out, pics});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "mag topng: " + pics + "/locked: cannot list the folder: Permission denied\n");
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.is_regular_file()) written.push_back(entry.path().lexically_relative(out).string());
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"1991/A.png", "1991/B.png", "1992/A.png", "1992/deep/C.png", "top.png"}));
  const tool_test::Run single = tool_test::RunMag({"topng", "-q", "-o", dir.path() + "/one", pics + "/1992/deep/C.MAG"});
  EXPECT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(tool_test::ReadBytes(out + "/1992/deep/C.png"), tool_test::ReadBytes(dir.path() + "/one/C.png"));
}

}  // namespace
}  // namespace magtool
