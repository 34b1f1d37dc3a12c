// Find-first / find-next over real host directories: what is listed, in
// which order, under which names; and DOS paths resolved on the host.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "dos_fixture.h"

namespace {

using dos_test::DosTest;
using Names = std::vector<std::string>;

TEST_F(DosTest, DeliversInCreationOrderNotByName) {
  WriteInOrder({"B.MAG", "C.MAG", "A.MAG"});
  EXPECT_EQ(Search("D:\\*.MAG"), (Names{"B.MAG", "C.MAG", "A.MAG"}));
}

TEST_F(DosTest, ListsOnlyOrdinaryFilesThatMatch) {
  Write("PIC.MAG");
  Write("README");
  Write(".HIDDEN.MAG");
  MakeDirectory("DIR.MAG");
  Write("ro.mag");
  chmod(HostPathOf("ro.mag").c_str(), 0444);
  EXPECT_EQ(Search("D:\\*.MAG"), (Names{"PIC.MAG", "RO.MAG"}));
  EXPECT_EQ(Search("D:\\*"), (Names{"README"}));
  EXPECT_EQ(Search("D:\\*.TXT"), Names{});
}

TEST_F(DosTest, FollowsLinksToFilesButNotToDirectories) {
  Write("TARGET.BIN");
  MakeDirectory("SUB");
  std::filesystem::create_symlink(HostPathOf("TARGET.BIN"), HostPathOf("TOFILE.MAG"));
  std::filesystem::create_symlink(HostPathOf("SUB"), HostPathOf("TODIR.MAG"));
  std::filesystem::create_symlink(HostPathOf("GONE"), HostPathOf("DANGLING.MAG"));
  EXPECT_EQ(Search("D:\\*.MAG"), (Names{"TOFILE.MAG"}));
}

TEST_F(DosTest, ReportsSizeAndReadOnly) {
  Write("A.MAG", "12345");
  Write("B.MAG", "");
  chmod(HostPathOf("B.MAG").c_str(), 0444);
  platform::DosFindRecord record;
  ASSERT_TRUE(dos().FindFirst("D:\\A.MAG", 0, &record));
  EXPECT_EQ(record.size, 5u);
  EXPECT_EQ(record.attribute & 0x01, 0);
  ASSERT_TRUE(dos().FindFirst("D:\\B.MAG", 0, &record));
  EXPECT_EQ(record.size, 0u);
  EXPECT_EQ(record.attribute & 0x01, 0x01);
}

TEST_F(DosTest, ShowsShortNamesUpperCaseShiftJis) {
  WriteInOrder({"long file name.mag", "画像.mag", "한글.mag", "a.b.mag", "small.mag"});
  EXPECT_EQ(Search("D:\\*.MAG"),
            (Names{"LONG_F~1.MAG", ToSjis("画像.MAG"), "__~1.MAG", "AB~1.MAG", "SMALL.MAG"}));
}

TEST_F(DosTest, TakesASnapshotAtFindFirst) {
  WriteInOrder({"A.MAG", "B.MAG"});
  platform::DosFindRecord record;
  ASSERT_TRUE(dos().FindFirst("D:\\*.MAG", 0, &record));
  EXPECT_STREQ(record.name, "A.MAG");
  Write("C.MAG");
  std::filesystem::remove(HostPathOf("B.MAG"));
  ASSERT_TRUE(dos().FindNext(&record));
  EXPECT_STREQ(record.name, "B.MAG");  // listed at find-first, gone now
  EXPECT_FALSE(dos().FindNext(&record));
  EXPECT_FALSE(dos().FindNext(&record)) << "a finished search stays finished";
  EXPECT_EQ(ReadAll("D:\\B.MAG"), "<open failed>") << "a name that vanished since the listing";
}

TEST_F(DosTest, KeepsAnAliasWhenItsNeighbourGoes) {
  WriteInOrder({"longname1.mag", "longname2.mag"});
  EXPECT_EQ(Search("D:\\*.MAG"), (Names{"LONGNA~1.MAG", "LONGNA~2.MAG"}));
  std::filesystem::remove(HostPathOf("longname1.mag"));
  Write("longname3.mag");
  EXPECT_EQ(Search("D:\\*.MAG"), (Names{"LONGNA~2.MAG", "LONGNA~3.MAG"}));
}

TEST_F(DosTest, SearchesThePatternsDirectory) {
  MakeDirectory("sub");
  MakeDirectory("long directory");
  Write("sub/IN.MAG");
  Write("long directory/DEEP.MAG");
  Write("OUT.MAG");
  const struct {
    const char* pattern;
    Names want;
  } cases[] = {
      {"D:\\SUB\\*.MAG", {"IN.MAG"}},
      {"d:/sub/*.mag", {"IN.MAG"}},
      {"D:\\SUB\\..\\*.MAG", {"OUT.MAG"}},
      {"D:\\.\\SUB\\.\\*.MAG", {"IN.MAG"}},
      {"D:\\..\\*.MAG", {"OUT.MAG"}},  // ".." stops at the drive's root
      {"D:*.MAG", {"OUT.MAG"}},
      {"D:\\LONG_D~1\\*.*", {"DEEP.MAG"}},
      {"D:\\NOSUCH\\*.MAG", {}},
      {"E:\\*.MAG", {}},  // not mapped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Search(c.pattern), c.want) << c.pattern;
  }
}

TEST_F(DosTest, PathsWithDoubleByteNamesResolve) {
  // 表 ends in 5Ch, the byte of "\": it must not split the directory name.
  MakeDirectory("表");
  Write("表/A.MAG", "inside");
  const std::string dosPath = "D:\\" + ToSjis("表") + "\\A.MAG";
  EXPECT_EQ(Search("D:\\" + ToSjis("表") + "\\*.MAG"), (Names{"A.MAG"}));
  EXPECT_EQ(ReadAll(dosPath), "inside");
  EXPECT_EQ(dos().HostPath(dosPath.c_str()), HostPathOf("表/A.MAG"));
}

TEST_F(DosTest, ResolvesDrivesAndTheCurrentDirectory) {
  Write("A.MAG");
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(Root());
  const std::string inRoot = dos().HostPath("A.MAG");
  const Names relative = Search("*.MAG");
  std::filesystem::current_path(previous);

  EXPECT_EQ(inRoot, HostPathOf("A.MAG"));
  EXPECT_EQ(relative, (Names{"A.MAG"}));
  EXPECT_EQ(dos().HostPath("C:\\"), "/");
  EXPECT_EQ(dos().HostPath("c:/"), "/");
  EXPECT_EQ(dos().HostPath("C:\\.."), "/");
  EXPECT_EQ(dos().HostPath("\\"), "/");
  EXPECT_EQ(dos().HostPath("D:\\a.mag"), HostPathOf("A.MAG"));
  EXPECT_EQ(dos().HostPath("Q:\\A.MAG"), "");
  EXPECT_EQ(dos().HostPath(""), "");
}

}  // namespace

namespace {

TEST_F(DosTest, DriveCIsTheHostRoot) {
  Write("A.MAG", "via c");
  // The scratch directory's host path, as DOS writes it: upper-case, "\".
  std::string dosPath = "C:";
  for (char c : Root() + "/a.mag") dosPath += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  EXPECT_EQ(ReadAll(dosPath), "via c") << dosPath;
}

}  // namespace

namespace {

TEST_F(DosTest, ListsALargeDirectoryWholeAndInOrder) {
  // Big enough that the entries are stat'ed by several threads at once.
  constexpr int kEarly = 6000;
  char name[16];
  for (int i = 0; i < kEarly; ++i) {
    std::snprintf(name, sizeof name, "E%07d.MAG", i);
    Write(name);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  WriteInOrder({"ZLATE.MAG", "ALATE.MAG"});

  const Names found = Search("D:\\*.MAG");
  ASSERT_EQ(found.size(), kEarly + 2u);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.end()).size(), found.size()) << "each name once";
  EXPECT_EQ(found[kEarly], "ZLATE.MAG");
  EXPECT_EQ(found[kEarly + 1], "ALATE.MAG");
}

// Sets a host directory's modification time an hour back, as a directory
// nobody has written to for a while looks.
void AgeDirectory(const std::string& hostDirectory) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600;
  times[1] = times[0];
  ASSERT_EQ(utimensat(AT_FDCWD, hostDirectory.c_str(), times, 0), 0);
}

// The companion document of each picture is looked up by name; a directory
// listed once is not listed again for a name it lacks while it stays
// unchanged, so a document added between two pictures must still be found,
// whether the directory was written just now or long ago.
TEST_F(DosTest, NameAddedAfterAListingIsFound) {
  for (const bool aged : {false, true}) {
    const std::string folder = aged ? "OLD" : "NEW";
    MakeDirectory(folder);
    Write(folder + "/A.MAG");
    if (aged) AgeDirectory(HostPathOf(folder));
    EXPECT_EQ(Search("D:\\" + folder + "\\*.MAG"), std::vector<std::string>{"A.MAG"});
    EXPECT_EQ(ReadAll("D:\\" + folder + "\\A.DOC"), "<open failed>") << folder;
    Write(folder + "/a.doc", "text");
    EXPECT_EQ(ReadAll("D:\\" + folder + "\\A.DOC"), "text") << folder;
  }
}

}  // namespace

namespace {

using dos_test::DosTest;

// The find record carries the host file's modification time in DOS form,
// local time; before 1980 DOS has no form for it.
TEST_F(DosTest, FindRecordCarriesTheModificationTime) {
  const char* zone = getenv("TZ");
  const std::string savedZone = zone != nullptr ? zone : "";
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    time_t seconds;
    uint16_t wantDate, wantTime;
  };
  const Case cases[] = {
      {800000000, (15 << 9) | (5 << 5) | 9, (6 << 11) | (13 << 5) | 10},  // 1995-05-09 06:13:20
      {315532800, (0 << 9) | (1 << 5) | 1, 0},                            // 1980-01-01 00:00:00
      {0, 0, 0},                                                          // 1970: none
  };
  for (const Case& c : cases) {
    Write("T.MAG");
    const struct timespec times[2] = {{c.seconds, 0}, {c.seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, HostPathOf("T.MAG").c_str(), times, 0), 0);
    platform::DosFindRecord record;
    ASSERT_TRUE(dos().FindFirst("D:\\T.MAG", 0, &record));
    EXPECT_EQ(record.date, c.wantDate) << c.seconds;
    EXPECT_EQ(record.time, c.wantTime) << c.seconds;
  }
  if (zone != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
