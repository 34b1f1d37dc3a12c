// Hostile archives and disk images as stored trees, each with the bound it
// must keep: folder loops read once, depth and member counts capped and the
// members left out named, decoding capped per archive and never repeated
// for a picture the scan passed, Shift-JIS names split after their second
// bytes, readers opened again addressing members by id, and disk images cut
// short that still open and name what is missing. Every archive and image is
// made here, small: the big ones are compressed zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dos_stub.h"
#include "file_kind.h"
#include "image_writer.h"
#include "lzh_writer.h"
#include "mag_fixture.h"
#include "stored_tree.h"
#include "volume_fixtures.h"
#include "zip_writer.h"

namespace {

using image_writer::Bytes;
using containers::StoredEntry;
using containers::StoredTree;
using volume_fixture::Contents;
using volume_fixture::Names;
using volume_fixture::ReadWhole;

// Every folder of a tree, listed once each however its entries point, with
// the listing's problems; the walk counts folders to show it ended.
struct Walked {
  std::vector<std::string> files;  // "SUB/A.MAG"
  std::vector<std::string> problems;
  int folders = 0;
};

void Walk(StoredTree& tree, uint32_t folder, const std::string& prefix, Walked* walked) {
  ASSERT_LT(++walked->folders, 1000) << "the walk does not end";
  std::vector<StoredEntry> entries;
  std::string error;
  tree.List(folder, &entries, &error);
  if (!error.empty()) walked->problems.push_back(error);
  for (const StoredEntry& entry : entries) {
    if (entry.directory) {
      Walk(tree, entry.id, prefix + entry.name + "/", walked);
    } else {
      walked->files.push_back(prefix + entry.name);
    }
  }
}

Walked WalkAll(StoredTree& tree) {
  Walked walked;
  Walk(tree, tree.Root(), "", &walked);
  return walked;
}

bool Says(const std::vector<std::string>& problems, const std::string& part) {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const std::string& problem) { return problem.find(part) != std::string::npos; });
}

std::string Deep(int folders, const std::string& name) {
  std::string path;
  for (int i = 0; i < folders; ++i) path += "a/";
  return path + name;
}

class HostileTrees : public testing::Test {
 protected:
  void SetUp() override { volume_fixture::UseUtc(); }

  std::unique_ptr<StoredTree> Archive(const std::string& name, const Bytes& bytes) {
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenArchive(dir_.Write(name, bytes), &error);
    EXPECT_TRUE(tree) << name << ": " << error;
    return tree;
  }

  mag_fixture::FixtureDir dir_;
};

// A folder holding two entries that lead back to it: each is named once and
// left out, the folder's file still shows, and every folder is read once.
TEST_F(HostileTrees, FatFolderLoopsAreReadOnceAndNamed) {
  Bytes volume = image_writer::MakeFatVolume(
      dir_.path(), image_writer::k144.Bytes(), image_writer::k144Options,
      {{"SUB", {}, true}, {"SUB/A.MAG", Contents(100)}, {"SUB/L1", {}, true}, {"SUB/L2", {}, true}, {"B.MAG", Contents(10)}});
  image_writer::FatEditor editor(&volume);
  const uint32_t sub = editor.FirstCluster("SUB        ");
  uint8_t* entry = editor.ClusterEntry(sub);
  for (int i = 0; i < 16; ++i, entry += 32) {
    if (std::memcmp(entry, "L1         ", 11) == 0 || std::memcmp(entry, "L2         ", 11) == 0) {
      entry[26] = static_cast<uint8_t>(sub);
      entry[27] = static_cast<uint8_t>(sub >> 8);
    }
  }
  std::string error;
  std::unique_ptr<StoredTree> tree = containers::OpenDiskImage(dir_.Write("loop.img", volume), {}, &error);
  ASSERT_TRUE(tree) << error;
  const Walked walked = WalkAll(*tree);
  EXPECT_EQ(walked.files, (std::vector<std::string>{"SUB/A.MAG", "B.MAG"}));
  EXPECT_EQ(walked.folders, 2);  // the root and SUB, once each
  ASSERT_EQ(walked.problems.size(), 1u);
  EXPECT_EQ(walked.problems[0],
            "SUB/L1: the folder leads back into SUB (a loop in a damaged directory), which is read once; "
            "SUB/L2: the folder leads back into SUB (a loop in a damaged directory), which is read once");
}

// At most kMostFolderDepth (32) folders above a file; deeper members and
// those that climb out with ".." are left out, each named, a deep path by
// its start and its name. A member 30 000 folders deep costs its path once.
TEST_F(HostileTrees, DeepAndClimbingMembersAreLeftOutByName) {
  ASSERT_EQ(containers::kMostFolderDepth, 32);
  std::unique_ptr<StoredTree> tree = Archive(
      "deep.zip", zip_writer::Zip({{Deep(32, "OK.MAG"), Contents(10)},
                                   {Deep(33, "NO.MAG"), Contents(10)},
                                   {Deep(30000, "X.MAG"), Contents(10)},
                                   {"../UP.MAG", Contents(10)},
                                   {"SUB/../../UP2.MAG", Contents(10)},
                                   {"GOOD.MAG", Contents(10)}}));
  ASSERT_TRUE(tree);
  const Walked walked = WalkAll(*tree);
  EXPECT_EQ(walked.files, (std::vector<std::string>{Deep(32, "OK.MAG"), "GOOD.MAG"}));
  ASSERT_EQ(walked.problems.size(), 1u);
  const std::string& said = walked.problems[0];
  EXPECT_TRUE(Says(walked.problems, "a/a/.../NO.MAG: left out, stored 33 folders deep (at most 32 are read)")) << said;
  EXPECT_TRUE(Says(walked.problems, "a/a/.../X.MAG: left out, stored 30000 folders deep")) << said;
  EXPECT_TRUE(Says(walked.problems, "../UP.MAG: left out, its path leads out of the archive's folders")) << said;
  EXPECT_TRUE(Says(walked.problems, "SUB/../../UP2.MAG: left out")) << said;
  EXPECT_LT(said.size(), 1000u);
}

// At most kMostArchiveMembers (100 000) members; the listing says where it ended.
TEST_F(HostileTrees, MembersPastTheCapAreNotListed) {
  ASSERT_EQ(containers::kMostArchiveMembers, 100000u);
  std::vector<zip_writer::Member> members(100002);
  for (size_t i = 0; i < members.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%06zu.MAG", i);
    members[i].name = name;
  }
  std::unique_ptr<StoredTree> tree = Archive("many.zip", zip_writer::Zip(members));
  ASSERT_TRUE(tree);
  std::vector<StoredEntry> root;
  std::string error;
  ASSERT_TRUE(tree->List(tree->Root(), &root, &error));
  EXPECT_EQ(root.size(), 100000u);
  EXPECT_EQ(root.back().name, "F099999.MAG");
  EXPECT_EQ(error, "more than 100000 members: the listing ends before F100000.MAG");
}

// A pass over the archive decodes at most max(64 MiB, 400 x its size): a
// small tar.gz of 300 MiB of zeros ends at the cap, naming where; a member
// that itself decodes past it stops being read there, and the pass reads
// no member after it, through this reader or one opened again from it (the
// readers of one archive share the pass); going back starts another pass,
// which reads them.
TEST_F(HostileTrees, DecodingIsCappedPerArchive) {
  const Bytes tarGz = zip_writer::TarGz({{"ZEROS.BIN", uint64_t{300} << 20, {}}, {"PIC.MAG", 0, Contents(100)}});
  const uint64_t cap = std::max<uint64_t>(64u << 20, 400 * tarGz.size());
  ASSERT_LT(cap, uint64_t{300} << 20);
  std::unique_ptr<StoredTree> bomb = Archive("bomb.tar.gz", tarGz);
  ASSERT_TRUE(bomb);
  std::vector<StoredEntry> root;
  std::string error;
  ASSERT_TRUE(bomb->List(bomb->Root(), &root, &error));
  EXPECT_TRUE(root.empty());
  EXPECT_EQ(error.rfind("ZEROS.BIN: the archive decodes to more than " + std::to_string(cap >> 20) + " MiB", 0), 0u)
      << error;

  std::unique_ptr<StoredTree> zip =
      Archive("bomb.zip", zip_writer::Zip({{"TEXT.MAG", Bytes(72u << 20, 'A'), true}, {"B.MAG", Contents(10)}}));
  ASSERT_TRUE(zip);
  root = volume_fixture::List(*zip, zip->Root());
  ASSERT_EQ(root.size(), 2u);
  Bytes bytes;
  EXPECT_FALSE(ReadWhole(*zip, root[0].id, &bytes, &error, 1 << 20));
  EXPECT_NE(error.find("the archive decodes to more than 64 MiB"), std::string::npos) << error;
  EXPECT_LE(bytes.size(), 64u << 20);
  EXPECT_FALSE(ReadWhole(*zip, root[1].id, &bytes, &error));
  EXPECT_NE(error.find("the archive decodes to more than 64 MiB"), std::string::npos) << error;
  std::unique_ptr<StoredTree> other = zip->Reopen(&error);
  ASSERT_TRUE(other) << error;
  EXPECT_FALSE(ReadWhole(*other, root[1].id, &bytes, &error));
  EXPECT_NE(error.find("the archive decodes to more than 64 MiB"), std::string::npos) << error;
  EXPECT_TRUE(ReadWhole(*zip, root[1].id, &bytes, &error)) << error;
}

// A picture that the scan decoded its way past is kept, so reading it does
// not decode the archive again: it still reads with the archive gone.
TEST_F(HostileTrees, PicturesPassedByTheScanAreNotDecodedTwice) {
  const std::string path =
      dir_.Write("pics.tar.gz", zip_writer::TarGz({{"BIG.BIN", uint64_t{8} << 20, {}}, {"PIC.MAG", 0, Contents(3000)}}));
  std::string error;
  std::unique_ptr<StoredTree> tree = containers::OpenArchive(path, &error);
  ASSERT_TRUE(tree) << error;
  ASSERT_EQ(std::remove(path.c_str()), 0);
  const std::vector<StoredEntry> root = volume_fixture::List(*tree, tree->Root());
  ASSERT_EQ(Names(root), (std::vector<std::string>{"BIG.BIN", "PIC.MAG"}));
  std::unique_ptr<StoredTree> other = tree->Reopen(&error);
  ASSERT_TRUE(other) << error;
  for (StoredTree* reader : {tree.get(), other.get()}) {
    Bytes bytes;
    EXPECT_TRUE(ReadWhole(*reader, root[1].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(3000));
  }
}

// "\" separates folders where it is no second byte of a Shift-JIS character
// (表 is 95h 5Ch); the name is taken whole first, then split.
TEST_F(HostileTrees, ShiftJisSecondBytesAreNoSeparators) {
  const std::string image = "\x89\xe6\x91\x9c", table = "\x95\x5c";  // 画像, 表
  std::unique_ptr<StoredTree> tree = Archive("dos.zip", zip_writer::Zip({{"SUB\\A.MAG", Contents(1)},
                                                                          {image + "\\B.MAG", Contents(2)},
                                                                          {table + "\\C.MAG", Contents(3)},
                                                                          {table + ".MAG", Contents(4)}}));
  ASSERT_TRUE(tree);
  EXPECT_EQ(WalkAll(*tree).files,
            (std::vector<std::string>{"SUB/A.MAG", image + "/B.MAG", table + "/C.MAG", table + ".MAG"}));
}

// A reader opened again shares the listing: an id names the same member in
// each, a folder and a file of one name included.
TEST_F(HostileTrees, ReopenedReadersAddressMembersById) {
  std::unique_ptr<StoredTree> tree = Archive(
      "same.zip", zip_writer::Zip({{"X.MAG/", {}}, {"X.MAG/Y.MAG", Contents(5)}, {"X.MAG", Contents(7)}}));
  ASSERT_TRUE(tree);
  const std::vector<StoredEntry> root = volume_fixture::List(*tree, tree->Root());
  ASSERT_EQ(root.size(), 2u);
  ASSERT_TRUE(root[0].directory);
  std::string error;
  std::unique_ptr<StoredTree> other = tree->Reopen(&error);
  ASSERT_TRUE(other) << error;
  Bytes bytes;
  EXPECT_TRUE(ReadWhole(*other, root[1].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(7));
}

// An image cut short by 5 000 bytes (an incomplete download) opens by its
// header; the file whose data is missing is named, the others read.
TEST_F(HostileTrees, CutShortImagesOpenAndNameWhatIsMissing) {
  const std::vector<image_writer::VolumeFile> files{{"SMALL.MAG", Contents(3000)}, {"BIG.MAG", Contents(1245000)}};
  const Bytes floppy2HD =
      image_writer::MakeFatVolume(dir_.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions, files);
  const Bytes floppy144 =
      image_writer::MakeFatVolume(dir_.path(), image_writer::k144.Bytes(), image_writer::k144Options,
                                  {{"SMALL.MAG", Contents(3000)}, {"BIG.MAG", Contents(1450000)}});
  const image_writer::Geometry hardDisk{512, 17, 8, 40};
  const Bytes bare = image_writer::MakeFatVolume(dir_.path(), hardDisk.Bytes(), "-F 16 -S 512 -s 1 -R 1",
                                                 {{"SMALL.MAG", Contents(3000)}, {"BIG.MAG", Contents(2740000)}});
  struct Case {
    const char* name;
    Bytes bytes;
    std::string kind;
  } cases[] = {
      {"cut.fdi", image_writer::Fdi(floppy2HD, image_writer::k2HD, 0x90), "FDI image, FAT12"},
      {"cut.d88", image_writer::D88(floppy2HD, image_writer::k2HD, {1, 2, 3, 4, 5, 6, 7, 8}), "D88 image, disk 1, FAT12"},
      {"cut.hdi", image_writer::Hdi(bare, hardDisk), "HDI image, FAT16"},
      {"cut.img", floppy144, "raw 1.44 MB image, FAT12"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.bytes.resize(c.bytes.size() - 5000);
    const std::string path = dir_.Write(c.name, c.bytes);
    EXPECT_TRUE(containers::IsDiskImage(path));
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenDiskImage(path, {}, &error);
    ASSERT_TRUE(tree) << error;
    EXPECT_EQ(tree->Kind(), c.kind);
    std::vector<StoredEntry> root;
    ASSERT_TRUE(tree->List(tree->Root(), &root, &error));
    EXPECT_EQ(error, "BIG.MAG: its data is missing (the image is cut short)");
    ASSERT_EQ(Names(root), std::vector<std::string>{"SMALL.MAG"});
    Bytes bytes;
    EXPECT_TRUE(ReadWhole(*tree, root[0].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(3000));
  }
}

// LZH members as the writer makes them, with header fields changed after.
Bytes LzhMember(int level, const std::string& name, size_t size) {
  return lzh_writer::Write({level, name, Contents(size)});
}
void Put32At(Bytes* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Every bound of the archive readers, each met by an input made here: what
// the listing still shows, and the problem it names. Names, skipped members
// and links count as members do; a header is read only as far as its own
// length and the format allow.
TEST_F(HostileTrees, EveryArchiveBoundHoldsAndIsNamed) {
  // Level 3 headers whose length, or whose first extended header, claims
  // nearly 2 GiB.
  Bytes longHeader = LzhMember(3, "LONG.MAG", 10), longExtended = longHeader;
  Put32At(&longHeader, 24, 0x7FFFFFF0);
  Put32At(&longExtended, 28, 0x7FFFFFF0);
  std::vector<zip_writer::TarMember> links;
  for (int i = 0; i < 100000; ++i) links.push_back({"L" + std::to_string(i), 0, {}, i % 2 ? '2' : '1', "GOOD.MAG"});
  links.push_back({"AFTER.MAG", 0, Contents(5)});
  std::vector<zip_writer::TarMember> longNames;
  for (int i = 0; i < 80; ++i) longNames.push_back({std::string(1000000, 'a') + std::to_string(i), 0, {}});
  longNames.push_back({"AFTER.MAG", 0, Contents(5)});
  // Two level 2 members that each decode 40 MiB of zeros from 30 000
  // bytes: the second reaches the cap of a pass, and the picture after
  // them is not read in that pass.
  const auto zeros = [](const std::string& name) {
    Bytes data = lzh_writer::Lh5Zeros(40u << 20);
    data.resize(30000, 0);
    Bytes member = lzh_writer::Write({2, name, data});
    std::memcpy(&member[2], "-lh5-", 5);
    Put32At(&member, 11, 40u << 20);
    return member;
  };
  const Bytes good = LzhMember(1, "GOOD.MAG", 10);
  const struct Case {
    const char* bound;
    const char* name;
    Bytes bytes;
    std::vector<std::string> files;  // read whole, in order, in one pass
    std::string problem;
  } cases[] = {
      {"LZH pass", "pass.lzh", Joined({zeros("Z1.MAG"), zeros("Z2.MAG"), good, {0}}), {},
       "the archive decodes to more than 64 MiB"},
      {"LZH header length", "header.lzh", Joined({good, longHeader, {0}}), {"GOOD.MAG"},
       "damaged after GOOD.MAG: the member header claims 2147483632 bytes, more than the 65536 an LZH header takes"},
      {"LZH extended header", "extended.lzh", Joined({good, longExtended, {0}}), {"GOOD.MAG"},
       "damaged after GOOD.MAG: an extended header runs past the end of its member's header"},
      {"LZH path length", "path.lzh", Joined({LzhMember(2, std::string(2000, 'p'), 5), good, {0}}), {"GOOD.MAG"},
       ": left out, its path is 2000 bytes long (at most 1024 are read)"},
      {"tar path length", "path.tar.gz", zip_writer::TarGz({{std::string(1500, 'n'), 0, Contents(5)}, {"A.MAG", 0, Contents(5)}}),
       {"A.MAG"}, "nnnn...: left out, its path is 1500 bytes long (at most 1024 are read)"},
      {"links count as members", "links.tar.gz", zip_writer::TarGz(links), {},
       "more than 100000 members: the listing ends before AFTER.MAG"},
      {"names count as decoded bytes", "names.tar.gz", zip_writer::TarGz(longNames), {},
       "the archive decodes to more than 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    std::unique_ptr<StoredTree> tree = Archive(c.name, c.bytes);
    if (!tree) continue;
    Walked walked = WalkAll(*tree);
    // The files that read whole, in order, one pass; what stops the others.
    std::vector<std::string> read;
    std::vector<StoredEntry> root;
    std::string listed;
    tree->List(tree->Root(), &root, &listed);
    for (const StoredEntry& entry : root) {
      Bytes bytes;
      std::string error;
      if (ReadWhole(*tree, entry.id, &bytes, &error, 1 << 20)) {
        read.push_back(entry.name);
      } else {
        walked.problems.push_back(error);
      }
    }
    EXPECT_EQ(read, c.files);
    EXPECT_TRUE(Says(walked.problems, c.problem)) << (walked.problems.empty() ? "" : walked.problems[0]);
    EXPECT_LT(walked.problems.empty() ? 0 : walked.problems[0].size(), 4000u);
  }
}

// Behind an MS-DOS program, each place is tested cheaply and at most a few
// hundred that pass are read as members: 64 KB of members that read but
// lead nowhere make no archive, and the file is named as the program it is.
TEST_F(HostileTrees, SelfExtractingScanReadsFewPlaces) {
  Bytes fakes;
  while (fakes.size() < 65536) fakes = Joined({fakes, LzhMember(0, "F.MAG", 10), {'X'}});
  const std::string path = dir_.Write("FAKES.EXE", dos_stub::SelfExtracting(lzh_writer::Archive({}), fakes));
  EXPECT_FALSE(containers::IsArchive(path));
  EXPECT_EQ(static_cast<int>(containers::WhatFileIs(path).kind), static_cast<int>(containers::FileKind::kDosProgram));
  const Bytes few(fakes.begin(), fakes.begin() + 40 * 100);
  const std::string found = dir_.Write(
      "FOUND.EXE", dos_stub::SelfExtracting(lzh_writer::Archive({{1, "PIC.MAG", Contents(10)}}), few));
  std::unique_ptr<StoredTree> tree = Archive("FOUND.EXE", volume_fixture::ReadFile(found));
  ASSERT_TRUE(tree);
  EXPECT_EQ(WalkAll(*tree).files, std::vector<std::string>{"PIC.MAG"});
}

// Every bound of the disk image reader, each met by an image made here. A
// cluster holds one file's data: files cross-linked onto another's chain
// end where they meet it, so reading them all reads no cluster twice. An
// image lists at most 100 000 entries, as an archive does.
TEST_F(HostileTrees, EveryDiskImageBoundHoldsAndIsNamed) {
  Bytes crossed = image_writer::MakeFatVolume(
      dir_.path(), image_writer::k144.Bytes(), image_writer::k144Options,
      {{"A.MAG", Contents(100000)}, {"B.MAG", Contents(100)}, {"C.MAG", Contents(100000)}});
  {
    image_writer::FatEditor editor(&crossed);
    const uint32_t a = editor.FirstCluster("A       MAG");
    for (const char* name : {"B       MAG", "C       MAG"}) {
      uint8_t* entry = editor.RootEntry(name);
      entry[26] = static_cast<uint8_t>(a);
      entry[27] = static_cast<uint8_t>(a >> 8);
    }
  }
  // Two folders of 65 536 empty files each, every entry written here.
  Bytes crowded = image_writer::MakeFatVolume(dir_.path(), 16u << 20, "-F 16 -S 512 -s 4",
                                              {{"ONE", {}, true}, {"TWO", {}, true}});
  {
    image_writer::FatEditor editor(&crowded);
    uint32_t free = 16;
    for (const char* folder : {"ONE        ", "TWO        "}) {
      uint32_t cluster = editor.FirstCluster(folder);
      for (uint32_t entry = 0; entry < 65536; entry += 64) {  // 64 entries to a 2 KiB cluster
        uint8_t* slot = editor.ClusterEntry(cluster);
        for (uint32_t i = 0; i < 64; ++i) {
          char name[12];
          std::snprintf(name, sizeof name, "F%07u   ", entry + i);
          std::memset(slot + 32 * i, 0, 32);
          std::memcpy(slot + 32 * i, name, 11);
        }
        const uint32_t next = entry + 64 < 65536 ? free++ : 0xFFFF;
        editor.SetFat(cluster, next);
        cluster = next;
      }
    }
  }
  const struct Case {
    const char* bound;
    const char* name;
    Bytes bytes;
    std::vector<std::string> read;  // the files that read whole
    std::string problem;            // what a walk and reading every file names
  } cases[] = {
      {"cross-linked chains", "crossed.img", crossed, {"A.MAG"},
       "B.MAG: the cluster chain runs into A.MAG's at cluster"},
      {"entries listed", "crowded.hdi", image_writer::Hdi(crowded, {512, 32, 8, 128}), {},
       "more than 100000 members: the listing ends before TWO/F0034462"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenDiskImage(dir_.Write(c.name, c.bytes), {}, &error);
    ASSERT_TRUE(tree) << error;
    Walked walked = WalkAll(*tree);
    std::vector<std::string> read;
    for (const StoredEntry& entry : volume_fixture::List(*tree, tree->Root())) {
      if (entry.directory || entry.size == 0) continue;
      Bytes bytes;
      if (ReadWhole(*tree, entry.id, &bytes, &error)) {
        read.push_back(entry.name);
      } else {
        walked.problems.push_back(error);
      }
    }
    EXPECT_EQ(read, c.read);
    EXPECT_TRUE(Says(walked.problems, c.problem)) << (walked.problems.empty() ? "" : walked.problems[0]);
    EXPECT_LE(walked.files.size(), containers::kMostArchiveMembers);
  }
}

}  // namespace

