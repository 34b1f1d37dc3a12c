// A stored tree shown as a DOS drive: names, order, folders, times, reads
// and what a damaged tree does, on an in-memory tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "fake_stored_tree.h"
#include "stored_tree_volume.h"

namespace {

using dos_test::FakeStoredTree;
using platform::DosOpenMode;

// A DOS date packs the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day in the
// low five bits, so 9 stands for 1989.
constexpr uint16_t kDate = (9 << 9) | (3 << 5) | 14;  // 1989-03-14
// Seconds are stored halved: the 10 in the low five bits reads as 20 seconds.
constexpr uint16_t kTime = (13 << 11) | (5 << 5) | 10;  // 13:05:20

class StoredTreeVolumeTest : public dos_test::DosTest {
 protected:
  // The raw pointer is taken before the move, because the volume then owns the tree while tests
  // still add files and read its counters through tree_.
  StoredTreeVolumeTest() {
    auto tree = std::make_unique<FakeStoredTree>();
    tree_ = tree.get();
    tree_->AddFile(FakeStoredTree::kRoot, "ZEBRA.MAG", "zebra", kDate, kTime);
    tree_->AddFile(FakeStoredTree::kRoot, "apple.mag", "apple");
    sub_ = tree_->AddDirectory(FakeStoredTree::kRoot, "SUB");
    tree_->AddFile(sub_, "INNER.MAG", "inner");
    tree_->AddFile(FakeStoredTree::kRoot, "long name.mag", "long");
    tree_->AddFile(FakeStoredTree::kRoot, ToSjis("表.MAG"), "kanji");
    // The literal is split after \x1A because the hex escape would otherwise take in the "af" of
    // "after".
    tree_->AddFile(FakeStoredTree::kRoot, "NOTE.DOC", "line one\r\nline two\x1A" "after the end");
    volume_ = std::make_shared<platform::StoredTreeVolume>(std::move(tree));
    dos().MapDrive('A', volume_);
  }

  // Not owned here: the tree was handed to volume_, so this pointer must not be used once the
  // volume is gone.
  FakeStoredTree* tree_;
  uint32_t sub_;
  std::shared_ptr<platform::StoredTreeVolume> volume_;
};

TEST_F(StoredTreeVolumeTest, SearchDeliversFilesInStoredOrderWithDosNames) {
  // "long name.mag" is no 8.3 name: the space becomes "_" and the base is cut to six characters to
  // leave room for "~1".
  EXPECT_EQ(Search("A:*.MAG"), (std::vector<std::string>{"ZEBRA.MAG", "APPLE.MAG", "LONG_N~1.MAG", ToSjis("表.MAG")}));
  EXPECT_EQ(Search("A:\\SUB\\*.*"), std::vector<std::string>{"INNER.MAG"});
  EXPECT_EQ(Search("a:/*.doc"), std::vector<std::string>{"NOTE.DOC"});
  EXPECT_TRUE(Search("A:\\NONE\\*.*").empty());
}

TEST_F(StoredTreeVolumeTest, FindRecordCarriesTheStoredTimeAndSize) {
  platform::DosFindRecord record;
  ASSERT_TRUE(dos().FindFirst("A:\\Z*.MAG", 0, &record));
  EXPECT_EQ(record.date, kDate);
  EXPECT_EQ(record.time, kTime);
  EXPECT_EQ(record.size, 5u);
  ASSERT_TRUE(dos().FindFirst("A:\\APPLE.MAG", 0, &record));
  // AddFile's default date of zero passes through unchanged.
  EXPECT_EQ(record.date, 0);  // none stored
}

TEST_F(StoredTreeVolumeTest, PathsResolveThroughStoredFolders) {
  struct Case {
    std::string path;
    std::string want;
  };
  // The failing rows open a folder as a file, ask for a missing name, use a file as a folder, and
  // give a stored long name that answers to its alias instead.
  const Case cases[] = {
      {"A:\\ZEBRA.MAG", "zebra"},
      {"a:/zebra.mag", "zebra"},
      {"A:APPLE.MAG", "apple"},
      {"A:\\SUB\\INNER.MAG", "inner"},
      {"A:\\sub/inner.mag", "inner"},
      {"A:\\SUB\\..\\APPLE.MAG", "apple"},
      {"A:\\..\\..\\APPLE.MAG", "apple"},  // never above the root
      {"A:\\.\\LONG_N~1.MAG", "long"},
      {"A:\\" + ToSjis("表.MAG"), "kanji"},
      {"A:\\SUB", "<open failed>"},
      {"A:\\NONE.MAG", "<open failed>"},
      {"A:\\ZEBRA.MAG\\INNER.MAG", "<open failed>"},
      {"A:\\long name.mag", "<open failed>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.path), c.want) << c.path;
  EXPECT_EQ(dos().HostPath("A:\\ZEBRA.MAG"), "");  // no host file behind it
}

TEST_F(StoredTreeVolumeTest, TextModeWorksOnStoredFiles) {
  // Text mode turns CR LF into LF and stops at the 1Ah byte, so the text behind it is never
  // delivered.
  EXPECT_EQ(ReadAll("A:\\NOTE.DOC", DosOpenMode::kText), "line one\nline two");
}

TEST_F(StoredTreeVolumeTest, CurrentDriveMakesRelativePathsStoredOnes) {
  ASSERT_TRUE(dos().SetCurrentDrive('a'));
  EXPECT_EQ(ReadAll("APPLE.MAG"), "apple");
  EXPECT_EQ(ReadAll("SUB\\INNER.MAG"), "inner");
  EXPECT_EQ(Search("*.DOC"), std::vector<std::string>{"NOTE.DOC"});
  EXPECT_FALSE(dos().SetCurrentDrive('Q'));  // not mapped
}

TEST_F(StoredTreeVolumeTest, EachDirectoryIsListedOnce) {
  Search("A:*.MAG");
  ReadAll("A:\\ZEBRA.MAG");
  ReadAll("A:\\MISSING.DOC");
  ReadAll("A:\\SUB\\INNER.MAG");
  Search("A:\\SUB\\*.MAG");
  // One listing for the root and one for SUB; even the missing name is answered from the root's
  // first listing.
  EXPECT_EQ(tree_->Listings(), 2);
}

// Small reads are served from the DOS layer's buffer: byte-at-a-time reading
// costs a tree read per buffer, and a read error still ends the reading at
// the byte where the tree failed.
TEST_F(StoredTreeVolumeTest, SmallReadsAreBufferedAndErrorsStayAtTheirByte) {
  const std::string bytes(20000, 'q');
  // Added before any lookup touches the root, since a directory already listed is not listed
  // again.
  const uint32_t file = tree_->AddFile(FakeStoredTree::kRoot, "BIG.MAG", bytes);
  tree_->FailAt(file, 9000);
  const int handle = dos().Open("A:\\BIG.MAG", DosOpenMode::kBinary);
  ASSERT_GE(handle, 0);
  // Counted after the open, so that reads made by opening stay out of the sum.
  const int readsBefore = tree_->Reads();
  size_t delivered = 0;
  platform::DosReadResult got;
  for (;;) {
    char byte;
    // The result outlives the loop so the check below can tell a read error from a plain end of
    // file.
    got = dos().Read(handle, &byte, 1);
    if (got.error || got.count == 0) break;
    ++delivered;
  }
  dos().Close(handle);
  EXPECT_TRUE(got.error);
  EXPECT_EQ(delivered, 9000u);
  // The failing read at offset 9000 is among these four, which leaves at most three for the 9000
  // delivered bytes.
  EXPECT_LE(tree_->Reads() - readsBefore, 4);
}

TEST_F(StoredTreeVolumeTest, DamagedMemberIsNamedAndTheOthersStillShow) {
  auto tree = std::make_unique<FakeStoredTree>();
  tree->AddFile(FakeStoredTree::kRoot, "GOOD.MAG", "good");
  // The fake's listing still succeeds with this text set, so it stands for partial damage, not for
  // an unreadable directory.
  tree->ReportDamage(FakeStoredTree::kRoot, "BAD.MAG: CRC error");
  auto damaged = std::make_shared<platform::StoredTreeVolume>(std::move(tree));
  dos().MapDrive('B', damaged);
  EXPECT_EQ(Search("B:*.MAG"), std::vector<std::string>{"GOOD.MAG"});
  EXPECT_EQ(damaged->Problems(), std::vector<std::string>{"BAD.MAG: CRC error"});
}

}  // namespace
