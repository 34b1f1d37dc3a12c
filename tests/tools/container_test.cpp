// The tool over archives and PC-98 disk images: the same pictures stored in
// a folder, an LZH and a ZIP archive and FAT disk images give the same PNG
// files (a self-extracting LZH among them), members are named as
// "pics.lzh:A.MAG", and damage is reported by
// name while the other members still convert. The containers are made here
// with Debian's archivers and FAT tools.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dos_stub.h"
#include "mag_fixture.h"
#include "tool_run.h"

namespace magtool {
namespace {

namespace fs = std::filesystem;

class ContainerTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  std::string pics = dir.path() + "/pics";

  void SetUp() override {
    fs::create_directories(pics + "/SUB");
    dir.Write("pics/A.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16)));
    dir.Write("pics/B.MAG", mag_fixture::EncodeMag(mag_fixture::Noise(320, 100, 3)));
    dir.Write("pics/SUB/C.MAG", mag_fixture::EncodeMag(mag_fixture::Filled(16, 8, 5)));
    dir.Write("pics/README.TXT", {'h', 'i', '\r', '\n'});
  }

  // Runs a shell command in the pictures' folder; fails the test when it fails.
  void Shell(const std::string& command) {
    const tool_test::Run run = tool_test::RunProgram("/bin/sh", {"-c", command}, {}, pics);
    ASSERT_EQ(run.status, 0) << command << "\n" << run.out << run.err;
  }

  // A raw FAT disk image of the pictures of the given size, made by
  // mkfs.fat with the given format options.
  std::string MakeImage(const std::string& name, const std::string& format, int kilobytes) {
    const std::string image = dir.path() + "/" + name;
    Shell("mkfs.fat " + format + " -C " + image + " " + std::to_string(kilobytes) + " >/dev/null && mmd -i " + image + " ::SUB && mcopy -i " + image +
          " A.MAG B.MAG README.TXT :: && mcopy -i " + image + " SUB/C.MAG ::SUB");
    return image;
  }

  // The raw hard disk image in an HDI file: the 4096-byte header (512-byte
  // sectors, 16 a track, 8 heads) and the disk's bytes behind it.
  std::string MakeHdi(const std::string& raw) {
    std::vector<uint8_t> disk = tool_test::ReadBytes(raw);
    const uint32_t fields[8] = {0, 0, 4096, static_cast<uint32_t>(disk.size()), 512, 16, 8,
                                static_cast<uint32_t>(disk.size() / (512 * 16 * 8))};
    std::vector<uint8_t> hdi(4096, 0);
    for (size_t i = 0; i < 32; ++i) hdi[i] = static_cast<uint8_t>(fields[i / 4] >> (8 * (i % 4)));
    hdi.insert(hdi.end(), disk.begin(), disk.end());
    return dir.Write(fs::path(raw).stem().string() + ".hdi", hdi);
  }

  // The PNG files topng writes for an argument, by their path below out
  // (a folder's subfolders too).
  std::map<std::string, std::vector<uint8_t>> Converted(const std::string& argument, const std::string& out) {
    const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-r", "-o", out, argument});
    EXPECT_EQ(run.status, 0) << argument << ": " << run.err;
    std::map<std::string, std::vector<uint8_t>> files;
    if (!fs::is_directory(out)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (entry.is_regular_file()) files[entry.path().lexically_relative(out).string()] = tool_test::ReadBytes(entry.path());
    }
    return files;
  }
};

TEST_F(ContainerTest, FoldersArchivesAndImagesGiveTheSamePictures) {
  Shell("jlha a ../pics.lzh A.MAG B.MAG README.TXT SUB/C.MAG >/dev/null");
  Shell("zip -q -r ../pics.zip A.MAG B.MAG README.TXT SUB");
  dir.Write("PICS.EXE", dos_stub::SelfExtracting(tool_test::ReadBytes(dir.path() + "/pics.lzh")));
  const std::string containers[] = {
      dir.path() + "/pics.lzh",
      dir.path() + "/pics.zip",
      dir.path() + "/PICS.EXE",
      MakeImage("floppy.img", "-n PICS", 1440),                   // 1.44 MB, FAT12
      MakeImage("2hd.img", "-S 1024 -s 1 -r 192 -g 2/8", 1232),   // 1.23 MB 2HD, 1024-byte sectors
      MakeHdi(MakeImage("hard.img", "-F 16 -s 2", 8192)),       // an 8 MB FAT16 hard disk
  };
  const auto want = Converted(pics, dir.path() + "/from-folder");
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(want.count("SUB/C.png"), 1u);
  for (const std::string& container : containers) {
    const auto have = Converted(container, dir.path() + "/from-" + fs::path(container).filename().string());
    EXPECT_EQ(have, want) << container;
  }
  // Without -o each PNG lands beside the archive, in the folders it stores.
  const tool_test::Run beside = tool_test::RunMag({"topng", "-q", containers[0]});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_EQ(tool_test::ReadBytes(dir.path() + "/SUB/C.png"), want.at("SUB/C.png"));
}

TEST_F(ContainerTest, InfoAndCheckNameTheMembers) {
  Shell("zip -q -r ../pics.zip A.MAG B.MAG README.TXT SUB");
  const std::string zip = dir.path() + "/pics.zip";
  const tool_test::Run check = tool_test::RunMag({"check", zip});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, zip + ":A.MAG: ok\n" + zip + ":B.MAG: ok\n" + zip + ":SUB/C.MAG: ok\n");
  const tool_test::Run info = tool_test::RunMag({"info", "--json", zip});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("{\"file\": \"" + zip + ":SUB/C.MAG\", \"readable\": true"), std::string::npos) << info.out;
}

TEST_F(ContainerTest, SelfExtractingArchiveNamesItsMembersAndAProgramWithoutOneIsRefused) {
  Shell("lha a ../pics.lzh A.MAG SUB/C.MAG >/dev/null");
  const std::string exe = dir.Write("PICS.EXE", dos_stub::SelfExtracting(tool_test::ReadBytes(dir.path() + "/pics.lzh")));
  const tool_test::Run check = tool_test::RunMag({"check", exe});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out, exe + ":A.MAG: ok\n" + exe + ":SUB/C.MAG: ok\n");
  const std::string plain = dir.Write("PLAIN.EXE", dos_stub::Program());
  const tool_test::Run refused = tool_test::RunMag({"check", plain});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, plain + ": fails\n  an MS-DOS program with no LZH archive after it\n") << refused.err;
}

TEST_F(ContainerTest, DamageIsNamedAndTheOtherMembersStillConvert) {
  Shell("jlha a ../pics.lzh A.MAG B.MAG >/dev/null");
  const std::string lzh = dir.path() + "/pics.lzh";
  // Cut the archive inside its last member's data.
  fs::resize_file(lzh, fs::file_size(lzh) - 200);
  const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-o", dir.path() + "/out", lzh});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.rfind("mag topng: " + lzh + ": ", 0), 0u) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/A.png"));
  EXPECT_FALSE(fs::exists(dir.path() + "/out/B.png"));

  // An archive without a MAG file is a failure of its own.
  Shell("zip -q ../TEXT.zip README.TXT");
  const tool_test::Run none = tool_test::RunMag({"check", dir.path() + "/TEXT.zip"});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.out.find("no MAG files"), std::string::npos) << none.out;
}

}  // namespace
}  // namespace magtool
