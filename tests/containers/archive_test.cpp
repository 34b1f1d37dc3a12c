// Archives as stored trees: LZH of every method and header level, plain and
// self-extracting, ZIP with
// Shift-JIS and UTF-8 names, and damaged archives whose other members still
// read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos_stub.h"
#include "lzh_writer.h"
#include "mag_fixture.h"
#include "stored_tree.h"
#include "volume_fixtures.h"

namespace {

using containers::StoredEntry;
using containers::StoredTree;
using volume_fixture::Contents;
using volume_fixture::Find;
using volume_fixture::List;
using volume_fixture::Names;
using volume_fixture::Quoted;
using volume_fixture::ReadWhole;
using volume_fixture::RunCommand;

// 1995-05-09 06:13:20, as DOS keeps it (2-second steps).
constexpr uint16_t kDosDate = (15 << 9) | (5 << 5) | 9;
constexpr uint16_t kDosTime = (6 << 11) | (13 << 5) | 10;

std::unique_ptr<StoredTree> Open(const std::string& path) {
  std::string error;
  std::unique_ptr<StoredTree> tree = containers::OpenArchive(path, &error);
  EXPECT_TRUE(tree) << path << ": " << error;
  return tree;
}

// The archives that Debian's LHA library writes, made once for the suite.
class LzhMethods : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    volume_fixture::UseUtc();
    directory_ = new mag_fixture::FixtureDir;
    const std::string command = "java -cp /usr/share/java/jlha.jar " + Quoted(CONTAINER_FIXTURE_SOURCES "/MakeLzh.java") +
                                " " + Quoted(directory_->path());
    ASSERT_EQ(RunCommand(command), 0) << command;
  }
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }
  static std::string Path(const std::string& method, int level) {
    return directory_->path() + "/" + method + "_" + std::to_string(level) + ".lzh";
  }
  static mag_fixture::FixtureDir* directory_;
};
mag_fixture::FixtureDir* LzhMethods::directory_ = nullptr;

TEST_F(LzhMethods, EveryMethodAndLevelReads) {
  for (const char* method : {"lh0", "lh1", "lh4", "lh5", "lh6", "lh7", "lzs", "lz4", "lz5"}) {
    for (int level = 0; level <= 2; ++level) {
      SCOPED_TRACE(std::string(method) + " level " + std::to_string(level));
      const std::string path = Path(method, level);
      EXPECT_TRUE(containers::IsArchive(path));
      std::unique_ptr<StoredTree> tree = Open(path);
      if (!tree) continue;
      EXPECT_EQ(tree->Kind(), "LZH archive");
      const std::vector<StoredEntry> entries = List(*tree, tree->Root());
      ASSERT_EQ(Names(entries), (std::vector<std::string>{"PIC.MAG", "NOTE.DOC"}));
      EXPECT_EQ(entries[0].size, 20000u);
      EXPECT_EQ(entries[0].dosDate, kDosDate);
      EXPECT_EQ(entries[0].dosTime, kDosTime);
      std::vector<uint8_t> bytes;
      std::string error;
      EXPECT_TRUE(ReadWhole(*tree, entries[0].id, &bytes, &error)) << error;
      EXPECT_EQ(bytes, Contents(20000));
      EXPECT_TRUE(ReadWhole(*tree, entries[1].id, &bytes, &error)) << error;
      EXPECT_EQ(bytes, Contents(300));
    }
  }
}

// A self-extracting archive: the extractor program, maybe bytes that look
// like a member header behind it, then the archive, found by its contents
// whatever its name; each header level of the common -lh5- reads whole.
TEST_F(LzhMethods, SelfExtractingArchiveReadsBehindTheProgram) {
  mag_fixture::FixtureDir dir;
  const struct Gap {
    const char* what;
    dos_stub::Bytes bytes;
  } gaps[] = {
      {"right behind the program", {}},
      {"after padding", dos_stub::Bytes(3000, 0)},
      {"after a header with a wrong checksum", dos_stub::BadChecksumHeader()},
      {"after a header whose data runs past the end", dos_stub::HeaderPastTheEnd()},
      {"after a level 2 header followed by no member", dos_stub::LoneLevel2Header()},
  };
  for (int level = 0; level <= 2; ++level) {
    for (const Gap& gap : gaps) {
      SCOPED_TRACE("level " + std::to_string(level) + ", " + gap.what);
      const std::string path =
          dir.Write("PICS.EXE", dos_stub::SelfExtracting(volume_fixture::ReadFile(Path("lh5", level)), gap.bytes));
      EXPECT_TRUE(containers::IsArchive(path));
      std::unique_ptr<StoredTree> tree = Open(path);
      if (!tree) continue;
      EXPECT_EQ(tree->Kind(), "self-extracting LZH archive");
      const std::vector<StoredEntry> entries = List(*tree, tree->Root());
      ASSERT_EQ(Names(entries), (std::vector<std::string>{"PIC.MAG", "NOTE.DOC"}));
      std::vector<uint8_t> bytes;
      std::string error;
      EXPECT_TRUE(ReadWhole(*tree, entries[0].id, &bytes, &error)) << error;
      EXPECT_EQ(bytes, Contents(20000));
    }
  }
}

// Only what follows the program's image is searched, and only a member
// that reads whole counts: a program without an archive, or with false
// headers alone behind it, is no archive, and is told from other files.
TEST(SelfExtracting, ProgramWithoutArchiveIsNone) {
  mag_fixture::FixtureDir dir;
  const dos_stub::Bytes archive = lzh_writer::Archive({{1, "A.MAG", Contents(10)}});
  dos_stub::Bytes falseHeaders = dos_stub::BadChecksumHeader();
  for (const dos_stub::Bytes& more : {dos_stub::HeaderPastTheEnd(), dos_stub::LoneLevel2Header()}) {
    falseHeaders.insert(falseHeaders.end(), more.begin(), more.end());
  }
  // The archive inside the image, as the header counts it, is the
  // program's own data.
  dos_stub::Bytes inside = dos_stub::SelfExtracting(archive);
  inside[4] = static_cast<uint8_t>((inside.size() + 511) / 512);
  inside[2] = static_cast<uint8_t>(inside.size() % 512);
  inside[3] = static_cast<uint8_t>(inside.size() % 512 >> 8);
  const struct Case {
    const char* name;
    dos_stub::Bytes bytes;
  } cases[] = {
      {"PLAIN.EXE", dos_stub::Program()},
      {"FALSE.EXE", dos_stub::SelfExtracting({}, falseHeaders)},
      {"INSIDE.EXE", inside},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    EXPECT_FALSE(containers::IsArchive(path)) << c.name;
    EXPECT_TRUE(containers::IsDosProgram(path)) << c.name;
    std::string error;
    EXPECT_FALSE(containers::OpenArchive(path, &error)) << c.name;
  }
  EXPECT_TRUE(containers::IsDosProgram(dir.Write("SFX.EXE", dos_stub::SelfExtracting(archive))));
  EXPECT_FALSE(containers::IsDosProgram(dir.Write("A.LZH", archive)));
  EXPECT_FALSE(containers::IsDosProgram(dir.Write("MZ.TXT", {'M', 'Z', '\r', '\n'})));
}

// No Debian library decodes the two methods that LHarc's successors only
// tried out; the member says so and the others still read.
TEST_F(LzhMethods, MethodWithoutDecoderIsNamedAndTheOthersRead) {
  for (const char* method : {"lh2", "lh3"}) {
    std::unique_ptr<StoredTree> tree = Open(Path(method, 1));
    ASSERT_TRUE(tree);
    const std::vector<StoredEntry> entries = List(*tree, tree->Root());
    ASSERT_EQ(entries.size(), 2u);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(ReadWhole(*tree, entries[0].id, &bytes, &error));
    EXPECT_EQ(error, std::string("PIC.MAG: the compression method -") + method + "- is not supported");
    EXPECT_TRUE(ReadWhole(*tree, entries[1].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(300));
  }
}

// Every header level with folders and Shift-JIS names, from the tests' own
// writer: the bytes as stored, the folders as directories, the stored order.
TEST(LzhHeaders, EveryLevelWithFoldersAndShiftJisNames) {
  volume_fixture::UseUtc();
  const std::string kanjiName = "\x95\x5C.MAG";  // 表.MAG: the second byte of 表 is 5Ch, no separator
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    mag_fixture::FixtureDir dir;
    const std::string path = dir.Write("A.LZH", lzh_writer::Archive({
        {level, "B.MAG", Contents(100)},
        {level, "PICS\\" + kanjiName, Contents(5000)},
        {level, "A.MAG", Contents(0)},
    }));
    std::unique_ptr<StoredTree> tree = Open(path);
    ASSERT_TRUE(tree);
    const std::vector<StoredEntry> root = List(*tree, tree->Root());
    ASSERT_EQ(Names(root), (std::vector<std::string>{"B.MAG", "PICS", "A.MAG"}));
    EXPECT_TRUE(root[1].directory);
    EXPECT_EQ(root[0].dosDate, kDosDate);
    EXPECT_EQ(root[0].dosTime, kDosTime);
    const std::vector<StoredEntry> pics = List(*tree, root[1].id);
    ASSERT_EQ(Names(pics), std::vector<std::string>{kanjiName});
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadWhole(*tree, pics[0].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(5000));
    EXPECT_TRUE(ReadWhole(*tree, root[2].id, &bytes, &error)) << error;
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(LzhHeaders, FolderMemberBecomesTheDirectory) {
  mag_fixture::FixtureDir dir;
  lzh_writer::Member folder{1, "PICS", {}};
  folder.folder = true;
  const std::string path = dir.Write("A.LZH", lzh_writer::Archive({folder, {1, "PICS\\A.MAG", Contents(10)}}));
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  const std::vector<StoredEntry> root = List(*tree, tree->Root());
  ASSERT_EQ(Names(root), std::vector<std::string>{"PICS"});
  EXPECT_EQ(Names(List(*tree, root[0].id)), std::vector<std::string>{"A.MAG"});
}

// Reads that go back and forth inside one member and across members give
// the right bytes (the member is decoded again or kept).
TEST(LzhHeaders, ReadsAtAnyOffsetInAnyOrder) {
  mag_fixture::FixtureDir dir;
  const std::string path = dir.Write("A.LZH", lzh_writer::Archive({{2, "A.MAG", Contents(3000)},
                                                                   {2, "B.MAG", Contents(4000)}}));
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  const std::vector<StoredEntry> root = List(*tree, tree->Root());
  const std::vector<uint8_t> a = Contents(3000), b = Contents(4000);
  struct Step {
    int entry;
    uint64_t offset;
    size_t count;
  } steps[] = {{1, 3500, 1000}, {0, 10, 20}, {1, 0, 10}, {0, 2990, 100}, {0, 0, 3000}, {1, 4000, 5}};
  for (const Step& step : steps) {
    const std::vector<uint8_t>& want = step.entry == 0 ? a : b;
    std::vector<uint8_t> buffer(step.count);
    std::string error;
    const int64_t got = tree->Read(root[step.entry].id, step.offset, buffer.data(), buffer.size(), &error);
    const size_t expected = std::min<size_t>(step.count, want.size() - std::min<size_t>(step.offset, want.size()));
    ASSERT_EQ(got, static_cast<int64_t>(expected)) << error;
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, want.begin() + step.offset));
  }
}

// Damaged archives: the damaged member is named with the reason, and what
// comes before it (and, for damaged data, after it) still lists and reads.
TEST(LzhDamage, DamagedMemberIsNamedAndTheOthersRead) {
  const std::vector<uint8_t> first = lzh_writer::Write({1, "FIRST.MAG", Contents(50)});
  const std::vector<uint8_t> second = lzh_writer::Write({1, "SECOND.MAG", Contents(60)});
  const std::vector<uint8_t> third = lzh_writer::Write({1, "THIRD.MAG", Contents(70)});
  const auto join = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  std::vector<uint8_t> badData = second;
  badData.back() ^= 0xFF;
  std::vector<uint8_t> badChecksum = second;
  badChecksum[1] ^= 0x01;
  std::vector<uint8_t> cut = join({first, second});
  cut.resize(cut.size() - 10);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<std::string> listed;
    std::string listingError;
    std::string readError;  // reading SECOND.MAG, when it is listed
  } cases[] = {
      {"data", join({first, badData, third, {0}}), {"FIRST.MAG", "SECOND.MAG", "THIRD.MAG"}, "",
       "SECOND.MAG: CRC error: the data is damaged"},
      {"header", join({first, badChecksum, third, {0}}), {"FIRST.MAG"},
       "damaged after FIRST.MAG: header checksum mismatch", ""},
      {"cut short", cut, {"FIRST.MAG"}, "damaged after FIRST.MAG: the data runs past the end of the archive", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mag_fixture::FixtureDir dir;
    std::unique_ptr<StoredTree> tree = Open(dir.Write("A.LZH", c.bytes));
    ASSERT_TRUE(tree);
    std::vector<StoredEntry> entries;
    std::string error;
    ASSERT_TRUE(tree->List(tree->Root(), &entries, &error));
    EXPECT_EQ(Names(entries), c.listed);
    EXPECT_EQ(error, c.listingError);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWhole(*tree, entries[0].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(50));
    if (c.readError.empty()) continue;
    EXPECT_FALSE(ReadWhole(*tree, Find(entries, "SECOND.MAG").id, &bytes, &error));
    EXPECT_EQ(error, c.readError);
    EXPECT_TRUE(ReadWhole(*tree, Find(entries, "THIRD.MAG").id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(70));
  }
}

TEST(ArchiveDetection, ByContentsNotByName) {
  mag_fixture::FixtureDir dir;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool archive;
  } cases[] = {
      {"A.LZH", lzh_writer::Archive({{0, "A.MAG", Contents(10)}}), true},
      {"NOTLZH.MAG", lzh_writer::Archive({{2, "A.MAG", Contents(10)}}), true},
      {"EMPTY.LZH", {}, false},
      {"TEXT.ZIP", {'h', 'e', 'l', 'l', 'o', '\n'}, false},
      {"PIC.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(containers::IsArchive(dir.Write(c.name, c.bytes)), c.archive) << c.name;
  }
  std::string error;
  EXPECT_FALSE(containers::OpenArchive(dir.path() + "/TEXT.ZIP", &error));
  EXPECT_NE(error, "");
  EXPECT_FALSE(containers::OpenArchive(dir.path() + "/MISSING.ZIP", &error));
  EXPECT_NE(error, "");
}

// ZIP archives made by Info-ZIP's zip: a name without the UTF-8 flag is
// taken as stored (CP932 from a PC-98 or Windows machine), a flagged one is
// converted from UTF-8; folders are directories; the stored order and time.
class ZipArchives : public testing::Test {
 protected:
  void SetUp() override { volume_fixture::UseUtc(); }

  // Writes the files (names as host bytes) and zips them in that order.
  std::string Zip(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::string names;
    for (const auto& [name, bytes] : files) {
      const size_t slash = name.rfind('/');
      if (slash != std::string::npos) RunCommand("mkdir -p " + Quoted(dir_.path() + "/" + name.substr(0, slash)));
      volume_fixture::WriteFile(dir_.path() + "/" + name, bytes);
      RunCommand("touch -d '1995-05-09 06:13:20' " + Quoted(dir_.path() + "/" + name));
      names += " " + Quoted(name);
    }
    const std::string zip = dir_.path() + "/out.zip";
    EXPECT_EQ(RunCommand("cd " + Quoted(dir_.path()) + " && zip -X -q out.zip" + names), 0);
    return zip;
  }

  mag_fixture::FixtureDir dir_;
};

TEST_F(ZipArchives, NamesFoldersOrderAndTime) {
  const std::string path = Zip({{"Z.MAG", Contents(40000)}, {"PICS/\x8A\x47.MAG", Contents(10)}, {"A.DOC", Contents(3)}});
  EXPECT_TRUE(containers::IsArchive(path));
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Kind(), "ZIP archive");
  const std::vector<StoredEntry> root = List(*tree, tree->Root());
  ASSERT_EQ(Names(root), (std::vector<std::string>{"Z.MAG", "PICS", "A.DOC"}));
  EXPECT_EQ(root[0].dosDate, kDosDate);
  EXPECT_EQ(root[0].dosTime, kDosTime);
  EXPECT_EQ(root[0].size, 40000u);
  const std::vector<StoredEntry> pics = List(*tree, root[1].id);
  ASSERT_EQ(Names(pics), std::vector<std::string>{"\x8A\x47.MAG"});
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWhole(*tree, pics[0].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(10));
  EXPECT_TRUE(ReadWhole(*tree, root[0].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(40000));
}

// Any other format libarchive reads: a gzip-compressed tar with a folder.
TEST_F(ZipArchives, CompressedTarReadsLikeAFolder) {
  Zip({{"A.MAG", Contents(700)}, {"SUB/B.MAG", Contents(800)}});
  ASSERT_EQ(RunCommand("cd " + Quoted(dir_.path()) + " && tar -czf out.tgz A.MAG SUB"), 0);
  std::unique_ptr<StoredTree> tree = Open(dir_.path() + "/out.tgz");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->Kind(), "tar archive, gzip");
  const std::vector<StoredEntry> root = List(*tree, tree->Root());
  ASSERT_EQ(Names(root), (std::vector<std::string>{"A.MAG", "SUB"}));
  EXPECT_EQ(root[0].dosDate, kDosDate);
  const std::vector<StoredEntry> sub = List(*tree, root[1].id);
  ASSERT_EQ(Names(sub), std::vector<std::string>{"B.MAG"});
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(ReadWhole(*tree, sub[0].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(800));
  EXPECT_TRUE(ReadWhole(*tree, root[0].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(700));
}

TEST_F(ZipArchives, UnicodeFlaggedNameBecomesShiftJis) {
  std::vector<uint8_t> zip = volume_fixture::ReadFile(Zip({{"\xE7\xB5\xB5.MAG", Contents(5)}}));  // 絵.MAG in UTF-8
  // Info-ZIP sets no flag for it; set bit 11 (UTF-8 names) in the local and
  // the central header, as Windows and newer archivers write it.
  ASSERT_GT(zip.size(), 30u);
  zip[7] |= 0x08;
  for (size_t i = 0; i + 4 <= zip.size(); ++i) {
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) zip[i + 9] |= 0x08;
  }
  const std::string path = dir_.path() + "/flagged.zip";
  volume_fixture::WriteFile(path, zip);
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  EXPECT_EQ(Names(List(*tree, tree->Root())), std::vector<std::string>{"\x8A\x47.MAG"});
}

TEST_F(ZipArchives, DamagedMemberIsNamedAndTheOthersRead) {
  std::vector<uint8_t> zip = volume_fixture::ReadFile(Zip({{"A.MAG", Contents(30000)}, {"B.MAG", Contents(30000)}}));
  // Damage A.MAG's compressed data in the middle.
  const size_t inside = 30 + 5 + 200;
  for (size_t i = inside; i < inside + 64; ++i) zip[i] ^= 0x5A;
  const std::string path = dir_.path() + "/damaged.zip";
  volume_fixture::WriteFile(path, zip);
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  const std::vector<StoredEntry> root = List(*tree, tree->Root());
  ASSERT_EQ(Names(root), (std::vector<std::string>{"A.MAG", "B.MAG"}));
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(ReadWhole(*tree, root[0].id, &bytes, &error));
  EXPECT_EQ(error.rfind("A.MAG: ", 0), 0u) << error;
  EXPECT_TRUE(ReadWhole(*tree, root[1].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(30000));
}

// An archive cut short: the members before the cut still list and read.
TEST_F(ZipArchives, ArchiveCutShortKeepsTheMembersBefore) {
  std::vector<uint8_t> zip = volume_fixture::ReadFile(Zip({{"A.MAG", Contents(3000)}, {"B.MAG", Contents(3000)}}));
  // Cut inside B.MAG's data, past its local header of 30 bytes and its name.
  size_t second = 1;
  while (second + 4 <= zip.size() && !(zip[second] == 'P' && zip[second + 1] == 'K' && zip[second + 2] == 3)) ++second;
  zip.resize(second + 30 + 5 + 10);
  const std::string path = dir_.path() + "/cut.zip";
  volume_fixture::WriteFile(path, zip);
  std::unique_ptr<StoredTree> tree = Open(path);
  ASSERT_TRUE(tree);
  std::vector<StoredEntry> root;
  std::string error;
  ASSERT_TRUE(tree->List(tree->Root(), &root, &error));
  ASSERT_EQ(Names(root), (std::vector<std::string>{"A.MAG", "B.MAG"}));
  EXPECT_EQ(error.rfind("damaged after B.MAG: ", 0), 0u) << error;  // then libarchive's words
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(ReadWhole(*tree, root[0].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(3000));
  EXPECT_FALSE(ReadWhole(*tree, root[1].id, &bytes, &error));
  EXPECT_EQ(error.rfind("B.MAG: ", 0), 0u) << error;
}

}  // namespace
