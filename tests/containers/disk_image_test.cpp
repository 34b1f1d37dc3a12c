// Disk images as stored trees: every container with its FAT volume, the
// partitions of a hard disk, the disks of a D88 file, names as stored, and
// damaged volumes that give a message instead of a loop.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dos_stub.h"
#include "file_kind.h"
#include "image_writer.h"
#include "lzh_writer.h"
#include "macbinary_writer.h"
#include "mag_fixture.h"
#include "stored_tree.h"
#include "volume_fixtures.h"
#include "zip_writer.h"

namespace {

using image_writer::Bytes;
using image_writer::FatEditor;
using image_writer::VolumeFile;
using containers::StoredEntry;
using containers::StoredTree;
using volume_fixture::Contents;
using volume_fixture::List;
using volume_fixture::Names;
using volume_fixture::ReadWhole;

constexpr uint16_t kDosDate = (15 << 9) | (5 << 5) | 9;
constexpr uint16_t kDosTime = (6 << 11) | (13 << 5) | 10;

// The files every test volume holds, in the order they are copied.
std::vector<VolumeFile> StandardFiles() {
  return {{"ZED.MAG", Contents(5000)},
          {"PICS", {}, true},
          {"PICS/B.MAG", Contents(3000)},
          {"A.DOC", Contents(10)},
          {"EMPTY.MAG", {}}};
}
const std::vector<std::string> kRootNames{"ZED.MAG", "PICS", "A.DOC", "EMPTY.MAG"};

class DiskImages : public testing::Test {
 protected:
  void SetUp() override { volume_fixture::UseUtc(); }

  std::string Write(const std::string& name, const Bytes& bytes) { return dir_.Write(name, bytes); }

  std::unique_ptr<StoredTree> Open(const std::string& argument, std::string* error) {
    std::string path;
    const containers::DiskImageChoice choice = containers::SplitDiskImageChoice(argument, &path);
    return containers::OpenDiskImage(path, choice, error);
  }

  // The standard files read back from the tree, folders and all.
  void ExpectStandardFiles(StoredTree& tree) {
    const std::vector<StoredEntry> root = List(tree, tree.Root());
    ASSERT_EQ(Names(root), kRootNames);
    EXPECT_EQ(root[0].size, 5000u);
    EXPECT_EQ(root[0].dosDate, kDosDate);
    EXPECT_EQ(root[0].dosTime, kDosTime);
    EXPECT_TRUE(root[1].directory);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ReadWhole(tree, root[0].id, &bytes, &error, 777)) << error;
    EXPECT_EQ(bytes, Contents(5000));
    EXPECT_TRUE(ReadWhole(tree, root[3].id, &bytes, &error)) << error;
    EXPECT_TRUE(bytes.empty());
    const std::vector<StoredEntry> pics = List(tree, root[1].id);
    ASSERT_EQ(Names(pics), std::vector<std::string>{"B.MAG"});
    EXPECT_TRUE(ReadWhole(tree, pics[0].id, &bytes, &error)) << error;
    EXPECT_EQ(bytes, Contents(3000));
  }

  Bytes Floppy2HD(const std::vector<VolumeFile>& files = StandardFiles()) {
    return image_writer::MakeFatVolume(dir_.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions, files);
  }
  Bytes Floppy144() {
    return image_writer::MakeFatVolume(dir_.path(), image_writer::k144.Bytes(), image_writer::k144Options,
                                       StandardFiles());
  }

  static image_writer::Geometry HardDiskGeometry() {
    image_writer::Geometry geometry = image_writer::kHardDisk;
    geometry.cylinders = 1 + 30 + 80 + 2;
    return geometry;
  }

  // A hard disk of 512-byte sectors: a FAT12 partition, a FAT16 one with
  // 1024-byte sectors of its own, and a Linux one.
  Bytes HardDiskSectors() {
    const image_writer::Geometry geometry = HardDiskGeometry();
    const uint64_t cylinder = uint64_t{geometry.sectorSize} * geometry.sectorsPerTrack * geometry.heads;
    std::vector<VolumeFile> small{{"SMALL.MAG", Contents(100)}};
    const Bytes fat12 = image_writer::MakeFatVolume(dir_.path(), 30 * cylinder, "-F 12 -S 512 -s 4", small);
    const Bytes fat16 = image_writer::MakeFatVolume(dir_.path(), 80 * cylinder, "-F 16 -S 1024 -s 1", StandardFiles());
    return image_writer::Pc98HardDisk(geometry, {{1, 30, 0xA0, 0x81, fat12, "MS-DOS 6.20"},
                                                 {31, 80, 0x20, 0xA1, fat16, "MS-DOS 6.20"},
                                                 {111, 2, 0x14, 0xE2, {}, "Linux"}});
  }
  Bytes HardDisk() { return image_writer::Hdi(HardDiskSectors(), HardDiskGeometry()); }

  // A hard disk that is one FAT16 volume with no partition table.
  Bytes BareHardDisk() {
    const image_writer::Geometry geometry{512, 17, 8, 40};
    return image_writer::Hdi(
        image_writer::MakeFatVolume(dir_.path(), geometry.Bytes(), "-F 16 -S 512 -s 1 -R 1", StandardFiles()), geometry);
  }

  // A SASI disk of 256-byte sectors (8 table entries to a sector) whose one
  // FAT16 partition keeps 1024-byte sectors and starts at byte 33792, no
  // multiple of them.
  Bytes SasiDisk() {
    const image_writer::Geometry geometry{256, 33, 4, 1 + 130};
    const uint64_t cylinder = uint64_t{geometry.sectorSize} * geometry.sectorsPerTrack * geometry.heads;
    const Bytes fat16 = image_writer::MakeFatVolume(dir_.path(), 130 * cylinder, "-F 16 -S 1024 -s 1", StandardFiles());
    return image_writer::Hdi(image_writer::Pc98HardDisk(geometry, {{1, 130, 0xA0, 0x91, fat16, "MS-DOS 3.30"}}),
                             geometry);
  }

  mag_fixture::FixtureDir dir_;
};

TEST_F(DiskImages, EveryContainerShowsItsVolume) {
  const Bytes floppy = Floppy2HD();
  const Bytes floppy144 = Floppy144();
  struct Case {
    const char* name;
    Bytes bytes;
    const char* kind;
    const char* choice = "";
  } cases[] = {
      {"A.FDI", image_writer::Fdi(floppy, image_writer::k2HD, 0x90), "FDI image, FAT12"},
      {"B.FDI", image_writer::Fdi(floppy144, image_writer::k144, 0x30), "FDI image, FAT12"},
      {"C.D88", image_writer::D88(floppy, image_writer::k2HD, {1, 3, 5, 7, 2, 4, 6, 8}), "D88 image, disk 1, FAT12"},
      {"OLD.D88", image_writer::D88(floppy, image_writer::k2HD, {1, 2, 3, 4, 5, 6, 7, 8}, 160),
       "D88 image, disk 1, FAT12"},
      {"D.NFD", image_writer::Nfd(floppy, image_writer::k2HD), "NFD image, FAT12"},
      {"E.HDM", floppy, "raw 2HD image, FAT12"},
      {"F.IMG", floppy144, "raw 1.44 MB image, FAT12"},
      {"G.HDI", HardDisk(), "HDI image, partition 1, FAT16", "@p1"},
      {"SASI.HDI", SasiDisk(), "HDI image, partition 0, FAT16"},
      {"BARE.HDI", BareHardDisk(), "HDI image, FAT16"},
      {"H.NHD", image_writer::Nhd(HardDiskSectors(), HardDiskGeometry()), "NHD image, partition 1, FAT16", "@p1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    EXPECT_TRUE(containers::IsDiskImage(path));
    EXPECT_FALSE(containers::IsArchive(path));
    std::string error;
    std::unique_ptr<StoredTree> tree = Open(path + c.choice, &error);
    ASSERT_TRUE(tree) << error;
    EXPECT_EQ(tree->Kind(), c.kind);
    ExpectStandardFiles(*tree);
  }
}

// The first FAT partition unless one is chosen; a choice that names no FAT
// partition says why.
TEST_F(DiskImages, PartitionsAreChosenBySuffix) {
  const std::string path = Write("HD.HDI", HardDisk());
  struct Case {
    std::string suffix;
    std::string kind;  // empty: the error below
    std::string error;
  } cases[] = {
      {"", "HDI image, partition 0, FAT12", ""},
      {"@p0", "HDI image, partition 0, FAT12", ""},
      {"@p1", "HDI image, partition 1, FAT16", ""},
      {"@p2", "", "partition 2 is Linux, not a FAT partition"},
      {"@p3", "", "the disk has 3 partitions"},
      {"@1", "", "the image holds 1 disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    std::string error;
    std::unique_ptr<StoredTree> tree = Open(path + c.suffix, &error);
    if (c.kind.empty()) {
      EXPECT_FALSE(tree);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(tree) << error;
    EXPECT_EQ(tree->Kind(), c.kind);
  }
  std::string error;
  std::unique_ptr<StoredTree> small = Open(path + "@p0", &error);
  ASSERT_TRUE(small) << error;
  EXPECT_EQ(Names(List(*small, small->Root())), std::vector<std::string>{"SMALL.MAG"});
}

TEST_F(DiskImages, D88DisksAreChosenBySuffix) {
  const Bytes first = image_writer::D88(Floppy2HD(), image_writer::k2HD, {1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes second = image_writer::D88(Floppy2HD({{"SECOND.MAG", Contents(9)}}), image_writer::k2HD,
                                         {8, 7, 6, 5, 4, 3, 2, 1});
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  const std::string path = Write("TWO.D88", both);
  std::string error;
  std::unique_ptr<StoredTree> tree = Open(path + "@1", &error);
  ASSERT_TRUE(tree) << error;
  EXPECT_EQ(tree->Kind(), "D88 image, disk 2, FAT12");
  EXPECT_EQ(Names(List(*tree, tree->Root())), std::vector<std::string>{"SECOND.MAG"});
  tree = Open(path, &error);
  ASSERT_TRUE(tree) << error;
  ExpectStandardFiles(*tree);
  EXPECT_FALSE(Open(path + "@2", &error));
  EXPECT_EQ(error, "the image holds 2 disks");
}

TEST(DiskImageChoice, SuffixSplitsOffUnlessTheWholeNameExists) {
  mag_fixture::FixtureDir dir;
  const std::string existing = dir.Write("ODD@1", {1});
  struct Case {
    std::string argument;
    std::string path;
    int disk;
    int partition;
  } cases[] = {
      {"disk.d88@2", "disk.d88", 2, -1},
      {"hd.hdi@p1", "hd.hdi", 0, 1},
      {"hd.hdi@p12", "hd.hdi", 0, 12},
      {"disk.d88", "disk.d88", 0, -1},
      {"mail@host", "mail@host", 0, -1},
      {"hd.hdi@p", "hd.hdi@p", 0, -1},
      {"@1", "@1", 0, -1},
      {existing, existing, 0, -1},
  };
  for (const Case& c : cases) {
    std::string path;
    const containers::DiskImageChoice choice = containers::SplitDiskImageChoice(c.argument, &path);
    EXPECT_EQ(path, c.path) << c.argument;
    EXPECT_EQ(choice.disk, c.disk) << c.argument;
    EXPECT_EQ(choice.partition, c.partition) << c.argument;
  }
}

// Names as stored: Shift-JIS bytes (a second byte of 5Ch too), 05h for a
// first byte E5h; deleted entries, the volume label and long-name entries
// are not listed; the order is the directory's.
TEST_F(DiskImages, NamesAsStoredAndSkippedEntries) {
  std::vector<VolumeFile> files{{"KANJI.MAG", Contents(1)}, {"GONE.MAG", Contents(1)},
                                {"Long Picture Name.mag", Contents(2)}, {"HIDDEN.MAG", Contents(3)}};
  Bytes volume = image_writer::MakeFatVolume(dir_.path(), image_writer::k2HD.Bytes(),
                                             std::string(image_writer::k2HDOptions) + " -n PICTURES", files);
  FatEditor editor(&volume);
  std::memcpy(editor.RootEntry("KANJI   MAG"), "\x95\x5C\x8A\x47    MAG", 11);  // 表絵.MAG
  std::memcpy(editor.RootEntry("HIDDEN  MAG"), "\x05\x41      ", 8);  // E5h 41h: a kanji
  editor.RootEntry("GONE    MAG")[0] = 0xE5;
  std::string error;
  std::unique_ptr<StoredTree> tree =
      containers::OpenDiskImage(Write("N.FDI", image_writer::Fdi(volume, image_writer::k2HD, 0x90)), {}, &error);
  ASSERT_TRUE(tree) << error;
  EXPECT_EQ(Names(List(*tree, tree->Root())),
            (std::vector<std::string>{"\x95\x5C\x8A\x47.MAG", "LONGPI~1.MAG", "\xE5\x41.MAG"}));
}

// Damage: the message names the file and what is wrong, and nothing loops.
TEST_F(DiskImages, DamagedFatAndDirectoriesGiveMessages) {
  std::vector<VolumeFile> files{{"LOOP.MAG", Contents(4000)}, {"OUT.MAG", Contents(4000)},
                                {"START.MAG", Contents(10)}, {"DIR", {}, true}, {"DIR/IN.MAG", Contents(5)},
                                {"GOOD.MAG", Contents(2500)}};
  Bytes volume = image_writer::MakeFatVolume(dir_.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions, files);
  FatEditor editor(&volume);
  const uint32_t loop = editor.FirstCluster("LOOP    MAG");
  editor.SetFat(editor.Fat(loop), loop);  // the second cluster leads back to the first
  editor.SetFat(editor.FirstCluster("OUT     MAG"), 4000);
  const uint32_t directory = editor.FirstCluster("DIR        ");
  editor.SetFat(directory, directory);  // the directory's chain returns to itself
  uint8_t* start = editor.RootEntry("START   MAG");
  start[26] = 0xF0;
  start[27] = 0x0F;
  std::string error;
  std::unique_ptr<StoredTree> tree =
      containers::OpenDiskImage(Write("D.FDI", image_writer::Fdi(volume, image_writer::k2HD, 0x90)), {}, &error);
  ASSERT_TRUE(tree) << error;
  std::vector<StoredEntry> root;
  ASSERT_TRUE(tree->List(tree->Root(), &root, &error));
  EXPECT_EQ(error, "START.MAG: starts at cluster 4080, outside the volume (a damaged directory)");
  ASSERT_EQ(Names(root), (std::vector<std::string>{"LOOP.MAG", "OUT.MAG", "DIR", "GOOD.MAG"}));
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadWhole(*tree, root[0].id, &bytes, &error));
  EXPECT_EQ(error, "LOOP.MAG: the cluster chain returns to cluster " + std::to_string(loop) + " (a damaged FAT)");
  EXPECT_EQ(bytes.size(), 2048u);  // the two clusters before the loop
  EXPECT_FALSE(ReadWhole(*tree, root[1].id, &bytes, &error));
  EXPECT_EQ(error, "OUT.MAG: the cluster chain leads to cluster 4000, outside the volume (a damaged FAT)");
  std::vector<StoredEntry> inside;
  error.clear();
  ASSERT_TRUE(tree->List(root[2].id, &inside, &error));
  EXPECT_EQ(Names(inside), std::vector<std::string>{"IN.MAG"});
  EXPECT_EQ(error, "DIR: the cluster chain returns to cluster " + std::to_string(directory) + " (a damaged FAT)");
  EXPECT_TRUE(ReadWhole(*tree, root[3].id, &bytes, &error)) << error;
  EXPECT_EQ(bytes, Contents(2500));
}

// Files that are no disk image, or a broken one, are refused with a reason.
TEST_F(DiskImages, NotAnImageIsRefused) {
  Bytes noBootSector = Floppy2HD();
  std::memset(noBootSector.data(), 0, 1024);  // DOS reads a zeroed 2HD boot sector as the standard one
  Bytes zeroedFat = noBootSector;
  std::memset(zeroedFat.data() + 1024, 0, 2048);
  Bytes nfdR1 = image_writer::Nfd(Floppy2HD(), image_writer::k2HD);
  nfdR1[13] = '1';
  struct Case {
    const char* name;
    Bytes bytes;
    bool image;
    std::string error;
  } cases[] = {
      {"ZEROED.HDM", noBootSector, true, ""},
      {"NOFAT.HDM", zeroedFat, false, "not a disk image"},
      {"EMPTY.FDI", {}, false, "not a disk image"},
      {"R1.NFD", nfdR1, false, "an NFD r1 image, of which only the r0 form is read"},
      {"PIC.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(16, 4)), false, "not a disk image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(containers::IsDiskImage(path), c.image);
    std::string error;
    std::unique_ptr<StoredTree> tree = containers::OpenDiskImage(path, {}, &error);
    EXPECT_EQ(tree != nullptr, c.image) << error;
    if (tree) ExpectStandardFiles(*tree);
    if (!c.image) {
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace

// One answer to "what is this file", which the viewer and the tool both take:
// a picture's signature at the start wins over whatever follows it, a disk
// image over an archive found further in, an archive only under its own
// name, an MS-DOS program with nothing behind it is named as one.
TEST_F(DiskImages, WhatFileIsTellsByTheContentsInOneOrder) {
  const Bytes lzh = lzh_writer::Archive({{1, "A.MAG", Contents(10)}});
  const Bytes zip = zip_writer::Zip({{"IN.MAG", Contents(10)}});
  const auto joined = [](Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  const Bytes mag = mag_fixture::EncodeMag(mag_fixture::Gradient(16, 8));
  const Bytes maki{'M', 'A', 'K', 'I', '0', '1', 'B', ' ', 0, 0};
  Bytes floppyWithZip = Floppy2HD({{"PIC.MAG", Contents(100)}, {"LAST.ZIP", zip}});
  // Pi's header up to its size: "Pi", a comment ended by 1Ah and 0, mode,
  // aspect, 4 bits a pixel, the machine, no extension, 16 x 8.
  const Bytes pi{'P', 'i', 'c', 0x1A, 0, 0, 0, 0, 4, 'P', 'C', '9', '8', 0, 0, 0, 16, 0, 8};
  // A D88 disk's name stands at its start: "Pictures" is no Pi picture.
  Bytes namedD88 = image_writer::D88(Floppy2HD({{"PIC.MAG", Contents(100)}}), image_writer::k2HD, {1, 2, 3, 4, 5, 6, 7, 8});
  std::copy_n("Pictures", 8, namedD88.begin());
  using containers::FileKind;
  const struct Case {
    const char* name;
    Bytes bytes;
    FileKind want;
  } cases[] = {
      {"MAGZIP.MAG", joined(mag, zip), FileKind::kPicture},
      {"MAKILZH.MKI", joined(maki, lzh), FileKind::kPicture},
      {"ALONE.MAG", mag, FileKind::kPicture},
      {"PIZIP.PI", joined(pi, zip), FileKind::kPicture},
      {"MACZIP.MAG", joined(macbinary_writer::Wrap(mag, "PIC.MAG"), zip), FileKind::kPicture},
      {"PICTURES.D88", namedD88, FileKind::kDiskImage},
      {"PIZIP.ZIP", joined({'P', 'i', 'c', 0x1A}, zip), FileKind::kArchive},
      {"A.ZIP", zip, FileKind::kArchive},
      {"A.LZH", lzh, FileKind::kArchive},
      {"SFX.EXE", dos_stub::SelfExtracting(lzh), FileKind::kArchive},
      {"PLAIN.EXE", dos_stub::Program(), FileKind::kDosProgram},
      {"ZIPPED.FDI", image_writer::Fdi(floppyWithZip, image_writer::k2HD, 0x90), FileKind::kDiskImage},
      {"RAW.HDM", floppyWithZip, FileKind::kDiskImage},
      {"TEXT.DOC", {'M', 'A', 'K', 'I', '0', '2', '\r', '\n'}, FileKind::kNothing},
      {"EMPTY", {}, FileKind::kNothing},
  };
  for (const Case& c : cases) {
    const containers::FileWhat what = containers::WhatFileIs(Write(c.name, c.bytes));
    EXPECT_EQ(static_cast<int>(what.kind), static_cast<int>(c.want)) << c.name;
  }
  // A disk chosen after an image's name; a choice after an archive's name
  // names no file.
  const std::string d88 = Write("TWO.D88", image_writer::D88(Floppy2HD(), image_writer::k2HD, {1, 2, 3, 4, 5, 6, 7, 8}));
  const containers::FileWhat chosen = containers::WhatFileIs(d88 + "@0");
  EXPECT_EQ(static_cast<int>(chosen.kind), static_cast<int>(FileKind::kDiskImage));
  EXPECT_EQ(chosen.hostPath, d88);
  EXPECT_EQ(static_cast<int>(containers::WhatFileIs(Write("B.ZIP", zip) + "@1").kind),
            static_cast<int>(FileKind::kNothing));
  EXPECT_EQ(static_cast<int>(containers::WhatFileIs(dir_.path()).kind), static_cast<int>(FileKind::kNothing));
}
