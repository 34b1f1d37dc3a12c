// FileList over real directories of empty files: what the directory search
// delivers, in its order, and how the position moves.
#include "file_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "mag_fixture.h"
#include "sjis.h"
#include "test_host.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using testing_host::StatusOf;
using testing_host::TestMachine;

// What the program prints: the message's Shift-JIS bytes with LF as CR LF.
std::string DosText(const std::string& utf8) {
  std::string text;
  for (const char c : std::string(Sjis(utf8.c_str()))) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

std::string NumberedName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d.MAG", i);
  return name;
}

// A fixture directory made the current directory for the test, so that the
// patterns are those a user types.
class FileListTest : public ::testing::Test {
 protected:
  FileListTest() {
    previous_ = getcwd(nullptr, 0);
    EXPECT_EQ(chdir(dir_.path().c_str()), 0);
  }
  ~FileListTest() override {
    EXPECT_EQ(chdir(previous_), 0);
    free(previous_);
  }

  void MakeFile(const std::string& name) { dir_.Write(name, {}); }
  void MakeNumberedFiles(int count) {
    for (int i = 0; i < count; ++i) MakeFile(NumberedName(i));
  }
  std::vector<std::string> Names(const FileList& list) {
    std::vector<std::string> names;
    for (int i = 0; i <= list.LastIndex(); ++i) names.push_back(list.NameAt(static_cast<int16_t>(i)));
    return names;
  }

  mag_fixture::FixtureDir dir_;
  TestMachine test_;

 private:
  char* previous_ = nullptr;
};

TEST_F(FileListTest, OneFileStepsNowhere) {
  MakeFile("ONLY.MAG");
  FileList list("*.MAG", 3, 22, 5, 16);
  EXPECT_EQ(list.LastIndex(), 0);
  EXPECT_STREQ(list.SetPos(0), "ONLY.MAG");
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Pos(), 1);
  EXPECT_STREQ(list.Prev(), "ONLY.MAG");
  EXPECT_EQ(list.Pos(), 0);
  EXPECT_STREQ(list.Prev(), "ONLY.MAG");
  EXPECT_EQ(list.Pos(), 0);
}

TEST_F(FileListTest, NextPastTheEndRestsOnTheNullSlot) {
  MakeNumberedFiles(3);
  FileList list("*.MAG", 3, 22, 5, 16);
  EXPECT_STREQ(list.Next(), "F0001.MAG");
  EXPECT_STREQ(list.Next(), "F0002.MAG");
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Pos(), 3);
  EXPECT_STREQ(list.Prev(), "F0002.MAG");
}

TEST_F(FileListTest, KeepsAtMost1024NamesInSearchOrderAndSaysNothing) {
  struct Case {
    int files;
    int wantLastIndex;
  };
  const Case cases[] = {{1024, 1023}, {1500, 1023}};
  for (const Case& c : cases) {
    mag_fixture::FixtureDir own;
    ASSERT_EQ(chdir(own.path().c_str()), 0);
    for (int i = 0; i < c.files; ++i) own.Write(NumberedName(i), {});
    test_.host.ClearOutput();
    {
      FileList list("*.MAG", 3, 22, 5, 16);
      EXPECT_EQ(list.LastIndex(), c.wantLastIndex) << c.files << " files";
      EXPECT_EQ(list.NameAt(1024), nullptr) << c.files << " files: the slot behind the last name";
      EXPECT_EQ(list.NameAt(1023), NumberedName(1023)) << c.files << " files";
      EXPECT_EQ(list.NameAt(0), NumberedName(0)) << c.files << " files";
    }
    EXPECT_EQ(test_.host.Output(), "") << c.files << " files";
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
}

TEST_F(FileListTest, OrderIsTheOrderOfCreationNotOfNames) {
  // The pause puts the second file's creation time clearly behind the
  // first's on file systems with coarse timestamps.
  MakeFile("B.MAG");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  MakeFile("A.MAG");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  MakeFile("C.MAG");
  FileList list("*.MAG", 3, 22, 5, 16);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B.MAG", "A.MAG", "C.MAG"}));
}

TEST_F(FileListTest, HiddenFilesAndDirectoriesAreNoMatches) {
  MakeFile("SHOWN.MAG");
  MakeFile(".HIDDEN.MAG");
  ASSERT_EQ(mkdir((dir_.path() + "/FOLDER.MAG").c_str(), 0755), 0);
  FileList list("*.MAG", 3, 22, 5, 16);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"SHOWN.MAG"}));
}

TEST_F(FileListTest, NoMatchEndsTheProgramNamingThePattern) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"empty directory", {}, {}},
      {"other extensions only", {"A.PIC", "B.DOC"}, {}},
      {"directories and hidden files only", {".SECRET.MAG"}, {"PICS.MAG"}},
  };
  for (const Case& c : cases) {
    mag_fixture::FixtureDir own;
    ASSERT_EQ(chdir(own.path().c_str()), 0);
    for (const std::string& name : c.files) own.Write(name, {});
    for (const std::string& name : c.folders) ASSERT_EQ(mkdir((own.path() + "/" + name).c_str(), 0755), 0);
    test_.host.ClearOutput();
    const int status = StatusOf([] { FileList list("*.MAG", 3, 22, 5, 16); });
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(test_.host.Output(), DosText("[ *.MAG ] が見つかりません.\n")) << c.what;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  }
}

TEST_F(FileListTest, SetPosOutsideTheListEndsTheProgram) {
  MakeNumberedFiles(3);
  FileList list("*.MAG", 3, 22, 5, 16);
  const int16_t outside[] = {-1, 3, INT16_MIN, INT16_MAX};
  for (const int16_t index : outside) {
    test_.host.ClearOutput();
    EXPECT_EQ(StatusOf([&] { list.SetPos(index); }), 1) << "index " << index;
    EXPECT_EQ(test_.host.Output(), DosText("Error! in FileList::SetPos\n")) << "index " << index;
  }
  EXPECT_STREQ(list.SetPos(2), "F0002.MAG");
  EXPECT_EQ(list.Pos(), 2);
}

TEST_F(FileListTest, NoStorageForANameEndsTheProgram) {
  MakeNumberedFiles(3);
  // Room for two name blocks of 15 bytes, not three.
  test_.machine().dos.SetHeapLimit(2 * FileList::kNameBlockBytes + 1);
#if defined(__SANITIZE_ADDRESS__)
  // The program ends without freeing what it had, as on DOS; the two name
  // blocks taken before the failure are not a leak of the test's.
  __lsan::ScopedDisabler endingKeepsItsMemory;
#endif
  EXPECT_EQ(StatusOf([] { FileList list("*.MAG", 3, 22, 5, 16); }), 1);
  EXPECT_EQ(test_.host.Output(), DosText("ファイルネーム用メモリの確保に失敗しました.\n"));
}

TEST_F(FileListTest, DestructionGivesTheNameBlocksBack) {
  MakeNumberedFiles(3);
  test_.machine().dos.SetHeapLimit(3 * FileList::kNameBlockBytes);
  { FileList first("*.MAG", 3, 22, 5, 16); }
  // A second list of the same size fits only if the first one's blocks
  // were freed.
  EXPECT_EQ(StatusOf([] { FileList second("*.MAG", 3, 22, 5, 16); }), -1);
}

}  // namespace
