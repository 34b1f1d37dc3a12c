// Hostile archives and disk images through the whole processes, `mag` and
// the viewer: what a person with an odd or hostile file sees. Folder loops
// end and are named once, members left out are named and fail the run,
// topng's workers convert exactly what -j 1 converts, names from inside
// containers never reach the terminal raw, a comment inside an archive is
// bounded, and errors keep their own reasons. Every container is made here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image_writer.h"
#include "input_members.h"
#include "lzh_writer.h"
#include "mag_header.h"
#include "mag_fixture.h"
#include "tool_run.h"
#include "zip_writer.h"

namespace magtool {
namespace {

namespace fs = std::filesystem;
using image_writer::Bytes;

bool HasRawControls(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c == '\x1b' || c == '\x07'; });
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The viewer's own settings in the runner's environment would change what
// these runs show; each sets what it needs.
void ClearViewerSettings() {
  std::vector<std::string> names;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    if (entry.rfind("ZEDEZO_", 0) == 0) names.push_back(entry.substr(0, entry.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

class HostileContainerTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  Bytes picture = mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8));

  tool_test::Run Viewer(const std::vector<std::string>& arguments) {
    return tool_test::RunProgram(tool_test::ViewerPath(), arguments,
                                 {{"ZEDEZO_DISPLAY", "none"}, {"ZEDEZO_STDOUT", "sjis"}}, dir.path());
  }

  // A 1.44 MB image whose folder SUB holds A.MAG and two folders that lead
  // back to SUB itself.
  std::string LoopImage() {
    Bytes volume = image_writer::MakeFatVolume(
        dir.path(), image_writer::k144.Bytes(), image_writer::k144Options,
        {{"SUB", {}, true}, {"SUB/A.MAG", picture}, {"SUB/L1", {}, true}, {"SUB/L2", {}, true}});
    image_writer::FatEditor editor(&volume);
    const uint32_t sub = editor.FirstCluster("SUB        ");
    uint8_t* entry = editor.ClusterEntry(sub);
    for (int i = 0; i < 16; ++i, entry += 32) {
      if (entry[0] == 'L') entry[26] = static_cast<uint8_t>(sub), entry[27] = static_cast<uint8_t>(sub >> 8);
    }
    return dir.Write("loop.img", volume);
  }
};

// Every folder is listed once: the run ends, names each loop once, and
// shows the picture beside it.
TEST_F(HostileContainerTest, FolderLoopsEndAndAreNamedOnce) {
  const std::string image = LoopImage();
  const std::string loop = "SUB/L1: the folder leads back into SUB";
  const tool_test::Run info = tool_test::RunMag({"info", image});
  EXPECT_EQ(info.status, 1) << info.err;
  EXPECT_NE(info.out.find(image + ":SUB/A.MAG\n"), std::string::npos) << info.out;
  EXPECT_EQ(Count(info.out + info.err, loop), 1u) << info.out << info.err;
  const tool_test::Run topng = tool_test::RunMag({"topng", "-q", "-j", "4", "-o", dir.path() + "/out", image});
  EXPECT_EQ(topng.status, 1) << topng.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/SUB/A.png"));
  const tool_test::Run viewer = Viewer({"/K", image});
  EXPECT_EQ(Count(viewer.err, loop), 1u) << viewer.err;
  EXPECT_EQ(Count(viewer.err, "SUB/L2: the folder leads back into SUB"), 1u) << viewer.err;
}

// Members left out by the readers (a path with "..", more than 32 folders
// deep) are each named, and topng exits 1; the rest convert.
TEST_F(HostileContainerTest, MembersLeftOutAreNamedAndFailTheRun) {
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "d/";
  const std::string zip = dir.Write(
      "odd.zip", zip_writer::Zip({{"../UP.MAG", picture}, {deep + "DEEP.MAG", picture}, {"A.MAG", picture}}));
  const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-o", dir.path() + "/out", zip});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("../UP.MAG: left out"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("d/d/.../DEEP.MAG: left out, stored 40 folders deep"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/A.png"));
  EXPECT_FALSE(fs::exists(dir.path() + "/UP.png"));
}

// Workers address members by their place in the one listing: a folder and a
// file of one name, two folders of one name, with four workers as with one.
TEST_F(HostileContainerTest, WorkersConvertWhatOneWorkerConverts) {
  const std::string zip = dir.Write(
      "same.zip", zip_writer::Zip({{"X.MAG/", {}}, {"X.MAG/Y.MAG", picture}, {"X.MAG", picture}}));
  Bytes volume = image_writer::MakeFatVolume(
      dir.path(), image_writer::k144.Bytes(), image_writer::k144Options,
      {{"SUB", {}, true}, {"SUB/A.MAG", picture}, {"SUB2", {}, true}, {"SUB2/B.MAG", picture}});
  image_writer::FatEditor editor(&volume);
  std::memcpy(editor.RootEntry("SUB2       "), "SUB        ", 11);
  const std::string image = dir.Write("twice.img", volume);
  struct Case {
    std::string container;
    std::vector<std::string> outputs;
  } cases[] = {
      {zip, {"X.MAG/Y.png", "X.png"}},
      {image, {"SUB/A.png", "SUB/B.png"}},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      const std::string out = dir.path() + "/out" + jobs + fs::path(c.container).stem().string();
      const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-j", jobs, "-o", out, c.container});
      EXPECT_EQ(run.status, 0) << c.container << " -j " << jobs << ": " << run.err;
      for (const std::string& output : c.outputs) EXPECT_TRUE(fs::exists(out + "/" + output)) << output;
    }
  }
}

// A ZIP made on DOS: "\" separates where it is no Shift-JIS second byte.
TEST_F(HostileContainerTest, ShiftJisNamesAreSplitAfterConversion) {
  const std::string zip = dir.Write("dos.zip", zip_writer::Zip({{"SUB\\A.MAG", picture},
                                                               {"\x89\xe6\x91\x9c\\B.MAG", picture},
                                                               {"\x95\x5c\\C.MAG", picture}}));
  const tool_test::Run run = tool_test::RunMag({"topng", "-q", "-o", dir.path() + "/out", zip});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* output : {"SUB/A.png", "\xe7\x94\xbb\xe5\x83\x8f/B.png", "\xe8\xa1\xa8/C.png"}) {
    EXPECT_TRUE(fs::exists(dir.path() + "/out/" + output)) << output;
  }
}

// Names from inside a container reach standard error with their control
// characters as marks, in the viewer's messages as in the tool's.
TEST_F(HostileContainerTest, NamesFromInsideShowTheirControlsAsMarks) {
  const std::string zip =
      dir.Write("esc.zip", zip_writer::Zip({{"\x1b]0;PWN\x07/../A.MAG", picture}, {"B.MAG", picture}}));
  const tool_test::Run viewer = Viewer({"/K", zip});
  EXPECT_FALSE(HasRawControls(viewer.err)) << viewer.err;
  EXPECT_NE(viewer.err.find("\xe2\x90\x9b]0;PWN\xe2\x90\x87/../A.MAG: left out"), std::string::npos) << viewer.err;
  const tool_test::Run info = tool_test::RunMag({"info", zip});
  EXPECT_FALSE(HasRawControls(info.out + info.err));
}

// A comment the viewer copies ends within 64 KiB, from an archive member
// and a file on the host's disk alike, and the tool reads each as the viewer
// does: a picture whose comment ends within the bound shows and converts
// whole, one whose comment runs past it is read to the bound and fails.
TEST_F(HostileContainerTest, CommentsAreBoundedWhereverTheFileLies) {
  ClearViewerSettings();
  // The viewer's words in Shift-JIS: "the header could not be read".
  const std::string kHeaderNotRead = "\x83\x77\x83\x62\x83\x5f\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd";
  const auto withComment = [this](size_t length) {
    Bytes bytes = picture;
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0x1A});
    bytes.insert(end, length, 'A');
    return bytes;
  };
  // The signature, then text: sized whole first (GCC 12 misreads an append
  // to an 8-byte vector in a release build).
  Bytes talkative(8 + 300000, 'A');
  std::copy_n(picture.begin(), 8, talkative.begin());
  const struct {
    const char* what;
    Bytes bytes;
    bool shows;
  } cases[] = {
      {"a comment of 60000 bytes", withComment(60000), true},
      {"a comment of 100000 bytes", withComment(100000), false},
      {"text to the end of the file", talkative, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = dir.Write("talk.zip", zip_writer::Zip({{"TALK.MAG", c.bytes, true}}));
    const std::string loose = dir.Write("TALK.MAG", c.bytes);
    for (const std::string& file : {loose, zip}) {
      const tool_test::Run viewer = Viewer({"/K", file});
      EXPECT_GT(Count(viewer.out, "AAAA"), 1000u) << file;
      EXPECT_LT(viewer.out.size(), size_t{70} << 10) << file;
      EXPECT_EQ(viewer.out.find(kHeaderNotRead) == std::string::npos, c.shows) << file;
      const tool_test::Run info = tool_test::RunMag({"info", file});
      EXPECT_EQ(info.status, c.shows ? 0 : 2) << file << ": " << info.err;
      EXPECT_EQ(info.err.find("the file ends inside the comment") != std::string::npos, !c.shows) << info.err;
    }
  }
}

// A MAG file, stored or on the host's disk, is read as far as its header
// says its readers can go: the zeros behind a small picture are not read, a
// comment that has not ended is read to the bound, pixel data the header
// declares is read whole; a file that is no picture is read no further than
// a signature's bytes.
TEST_F(HostileContainerTest, AFileIsReadAsFarAsItsPictureGoes) {
  const size_t headerAt = static_cast<size_t>(std::find(picture.begin(), picture.end(), uint8_t{0x1A}) - picture.begin()) + 1;
  const auto followedBy = [](Bytes bytes, size_t zeros) {
    bytes.resize(bytes.size() + zeros, 0);
    return bytes;
  };
  Bytes declaring = picture;
  MagHeader header;
  std::memcpy(&header, declaring.data() + headerAt, sizeof header);
  header.pixelSize += 30000;
  std::memcpy(declaring.data() + headerAt, &header, sizeof header);
  Bytes talkative(8 + 300000, 'A');
  std::copy_n(picture.begin(), 8, talkative.begin());
  const struct {
    const char* what;
    Bytes bytes;
    size_t read;
  } cases[] = {
      {"a picture alone", picture, picture.size()},
      {"a picture and zeros behind it", followedBy(picture, 1 << 20), picture.size()},
      {"pixel data the header declares", followedBy(declaring, 100000), headerAt + header.pixelOffset + header.pixelSize},
      {"a comment that has not ended", talkative, 64 << 10},
      {"no picture", Bytes(1 << 20, 'P'), 128 + 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string zip = dir.Write("one.zip", zip_writer::Zip({{"A.MAG", c.bytes, true}}));
    const std::string loose = dir.Write("A.MAG", c.bytes);
    const std::vector<InputFile> inputs = ExpandArguments({zip, loose}, false);
    ASSERT_EQ(inputs.size(), 2u);
    for (const InputFile& input : inputs) {
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(ReadInput(input, &bytes, &error)) << input.shown << ": " << error;
      // A picture's readers use a few bytes past its own for its flags and
      // pixels at most; its 1 MiB of zeros is left.
      if (c.bytes.size() > c.read && c.read == picture.size()) {
        EXPECT_LT(bytes.size(), c.read + 4096) << input.shown;
        EXPECT_GE(bytes.size(), c.read) << input.shown;
      } else {
        EXPECT_EQ(bytes.size(), c.read) << input.shown;
      }
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), c.bytes.begin())) << input.shown << ": the file's own first bytes";
    }
  }
}

// Members of small pictures, each behind megabytes of zeros, whole or
// streamed by the reader (up to 16 MiB and beyond), all show and convert:
// the zeros are not decoded, so the archive's pass stays far within its cap
// (64 MiB for an archive this small) while the members hold 120 MiB.
TEST_F(HostileContainerTest, ZerosBehindSmallPicturesAreNotDecoded) {
  ClearViewerSettings();
  for (const size_t zeros : {size_t{15} << 20, size_t{20} << 20}) {
    SCOPED_TRACE(zeros);
    Bytes member = picture;
    member.resize(picture.size() + zeros, 0);
    std::vector<zip_writer::Member> members;
    for (int i = 0; i < 8; ++i) members.push_back({"P" + std::to_string(i) + ".MAG", member, true});
    const std::string zip = dir.Write("zeros.zip", zip_writer::Zip(members));
    const tool_test::Run info = tool_test::RunMag({"info", zip});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(Count(info.out, "findings"), 8u) << info.out;
    const std::string out = dir.path() + "/out" + std::to_string(zeros);
    const tool_test::Run topng = tool_test::RunMag({"topng", "-q", "-j", "8", "-o", out, zip});
    EXPECT_EQ(topng.status, 0) << topng.err;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(fs::exists(out + "/P" + std::to_string(i) + ".png")) << i;
  }
}

// Many pictures of one name show under aliases, each its own.
TEST_F(HostileContainerTest, ManyPicturesOfOneNameGetTheirOwnAliases) {
  std::vector<zip_writer::Member> members(40, {"A.MAG", picture, false});
  const std::string zip = dir.Write("same.zip", zip_writer::Zip(members));
  const std::string trace = dir.path() + "/trace";
  tool_test::RunProgram(tool_test::ViewerPath(), {"/K", zip}, {{"ZEDEZO_DISPLAY", "none"}, {"ZEDEZO_TRACE", trace}},
                        dir.path());
  const std::vector<uint8_t> bytes = tool_test::ReadBytes(trace);
  const std::string events(bytes.begin(), bytes.end());
  EXPECT_EQ(Count(events, "\"path\":\"A.MAG\",\"mode\":\"rb\",\"ok\":true"), 1u);
  EXPECT_EQ(Count(events, "\"path\":\"A~1.MAG\",\"mode\":\"rb\",\"ok\":true"), 1u);
  EXPECT_EQ(Count(events, "\"path\":\"A~39.MAG\",\"mode\":\"rb\",\"ok\":true"), 1u);
}

// The reason of a failure is its own: a folder that cannot be made for lack
// of permission says so, not that it does not exist.
TEST_F(HostileContainerTest, AnOutputFolderThatCannotBeMadeSaysWhy) {
  const std::string readOnly = dir.path() + "/ro";
  fs::create_directory(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
  const std::string input = dir.Write("A.MAG", picture);
  fs::permissions(dir.path(), fs::perms::all);
  std::vector<std::string> command = {tool_test::MagPath(), "topng", "-o", readOnly + "/new", input};
  // Root may write anywhere: the run is then made as nobody.
  if (geteuid() == 0) command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups"});
  const std::string program = geteuid() == 0 ? "/usr/bin/setpriv" : command[0];
  if (geteuid() != 0) command.erase(command.begin());
  const tool_test::Run run = tool_test::RunProgram(program, command);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
}

// thumbnail replaces its output, as thumbnailers renew theirs, and never
// its input.
TEST_F(HostileContainerTest, ThumbnailAlwaysReplacesItsOutputNeverItsInput) {
  const std::string input = dir.Write("T.MAG", picture);
  const std::string output = dir.Write("T.png", {'o', 'l', 'd'});
  EXPECT_EQ(tool_test::RunMag({"thumbnail", input, output}).status, 0);
  EXPECT_NE(tool_test::ReadBytes(output), (std::vector<uint8_t>{'o', 'l', 'd'}));
  const tool_test::Run self = tool_test::RunMag({"thumbnail", input, input});
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(tool_test::ReadBytes(input), picture);
  EXPECT_NE(tool_test::RunMag({"--help"}).out.find("thumbnail always replaces its output (never its input)"),
            std::string::npos);
}

// Memory running out while a member decodes (every allocation of 4 MB or
// more refused here) fails that member alone: the viewer names it, shows
// the picture before it, and ends with the status that says a file failed,
// where it used to abort.
TEST_F(HostileContainerTest, TheViewerSurvivesMemoryRunningOut) {
  if (ZEDEZO_SANITIZED) GTEST_SKIP() << "the sanitizers' allocator cannot be preloaded over";
  ClearViewerSettings();
  // A picture of 640 x 32768 pixels whose flags, past their empty areas,
  // all read 0: every pixel comes from the pixel data, so the viewer reads
  // all of the 8 MiB, which the reader keeps as it decodes them.
  Bytes big{'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x1A};
  MagHeader header{};
  header.x1 = 639;
  header.y1 = 32767;
  header.flagAOffset = header.flagBOffset = header.pixelOffset = sizeof(MagHeader) + 48;
  const uint8_t* headerBytes = reinterpret_cast<const uint8_t*>(&header);
  big.insert(big.end(), headerBytes, headerBytes + sizeof header);
  big.resize(8u << 20, 0);
  const std::string zip = dir.Write("pics.zip", zip_writer::Zip({{"GOOD.MAG", picture, true}, {"BIG.MAG", big, true}}));
  const std::string snapshots = dir.path() + "/snap";
  const tool_test::Run viewer = tool_test::RunProgram(
      tool_test::ViewerPath(), {zip},
      {{"ZEDEZO_DISPLAY", "none"}, {"ZEDEZO_STDOUT", "utf8"}, {"ZEDEZO_KEYS", "SPC SPC SPC ESC"},
       {"ZEDEZO_SNAPSHOT", snapshots}, {"LD_PRELOAD", std::string(ZEDEZO_BINARY_DIR) + "/refuse_large_allocations.so"},
       {"REFUSE_ALLOCATIONS_FROM", "4000000"}},
      dir.path());
  EXPECT_EQ(viewer.status, 1) << viewer.err;
  EXPECT_NE(viewer.out.find("GOOD.MAG"), std::string::npos) << viewer.out;
  EXPECT_NE(viewer.out.find("BIG.MAG  : \n\n\xe8\xaa\xad\xe3\x81\xbf\xe8\xbe\xbc\xe3\x81\xbf\xe5\x87\xba\xe6\x9d\xa5\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93"),
            std::string::npos)
      << viewer.out;  // 読み込み出来ません: cannot be read
  EXPECT_TRUE(fs::exists(snapshots + "/0001.png"));
}

// Reaching a bound names the archive and what was reached, converts what
// came before and ends with the status that says a file failed, in the tool
// and the viewer alike: here a tar.gz whose names decode past the cap.
TEST_F(HostileContainerTest, AReachedBoundIsNamedAndWhatCameBeforeShows) {
  ClearViewerSettings();
  std::vector<zip_writer::TarMember> members{{"FIRST.MAG", 0, picture}};
  for (int i = 0; i < 80; ++i) members.push_back({std::string(1000000, 'n') + std::to_string(i), 0, {}});
  members.push_back({"LAST.MAG", 0, picture});
  const std::string archive = dir.Write("names.tar.gz", zip_writer::TarGz(members));
  const std::string reached = "the archive decodes to more than 64 MiB";
  const tool_test::Run info = tool_test::RunMag({"info", archive});
  EXPECT_EQ(info.status, 1) << info.err;
  EXPECT_NE(info.out.find(archive + ":FIRST.MAG\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("LAST.MAG"), std::string::npos) << info.out;
  EXPECT_NE((info.out + info.err).find(reached), std::string::npos) << info.err;
  const tool_test::Run topng = tool_test::RunMag({"topng", "-q", "-j", "8", "-o", dir.path() + "/out", archive});
  EXPECT_EQ(topng.status, 1) << topng.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/FIRST.png"));
  const tool_test::Run viewer = Viewer({"/K", archive});
  EXPECT_NE(viewer.err.find(reached), std::string::npos) << viewer.err;
}

// Files cross-linked onto one picture's clusters each end where they meet
// it: the picture converts, each other file is named, and the workers
// naming them at once do not trip over each other.
TEST_F(HostileContainerTest, CrossLinkedFilesAreNamedByEveryWorker) {
  ClearViewerSettings();
  std::vector<image_writer::VolumeFile> files{{"A.MAG", picture}};
  for (int i = 0; i < 40; ++i) files.push_back({"B" + std::to_string(i) + ".MAG", picture});
  Bytes volume = image_writer::MakeFatVolume(dir.path(), image_writer::k144.Bytes(), image_writer::k144Options, files);
  image_writer::FatEditor editor(&volume);
  const uint32_t a = editor.FirstCluster("A       MAG");
  for (int i = 0; i < 40; ++i) {
    std::string name = "B" + std::to_string(i);
    name.resize(8, ' ');
    uint8_t* entry = editor.RootEntry(name + "MAG");
    entry[26] = static_cast<uint8_t>(a);
    entry[27] = static_cast<uint8_t>(a >> 8);
  }
  const std::string image = dir.Write("crossed.img", volume);
  const tool_test::Run topng = tool_test::RunMag({"topng", "-q", "-j", "8", "-o", dir.path() + "/out", image});
  EXPECT_EQ(topng.status, 1) << topng.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/out/A.png"));
  EXPECT_EQ(Count(topng.err, "the cluster chain runs into A.MAG's at cluster"), 40u) << topng.err;
}

// A member that does not begin with a picture's signature is read no
// further than the signature: two members of 40 MiB of zeros cost nothing,
// so the picture after them is still within the archive's decoding cap.
TEST_F(HostileContainerTest, MembersThatAreNoPictureAreNotDecodedWhole) {
  ClearViewerSettings();
  std::vector<uint8_t> archive;
  for (const char* name : {"Z1.MAG", "Z2.MAG"}) {
    std::vector<uint8_t> data = lzh_writer::Lh5Zeros(40u << 20);
    data.resize(30000, 0);
    std::vector<uint8_t> member = lzh_writer::Write({2, name, data});
    std::memcpy(&member[2], "-lh5-", 5);
    for (int i = 0; i < 4; ++i) member[11 + i] = static_cast<uint8_t>((40u << 20) >> (8 * i));
    archive.insert(archive.end(), member.begin(), member.end());
  }
  const std::vector<uint8_t> last = lzh_writer::Archive({{1, "LAST.MAG", picture}});
  archive.insert(archive.end(), last.begin(), last.end());
  const std::string path = dir.Write("zeros.lzh", archive);
  const tool_test::Run info = tool_test::RunMag({"info", path});
  EXPECT_EQ(info.status, 1) << info.err;
  EXPECT_NE(info.out.find(path + ":LAST.MAG\n"), std::string::npos) << info.out << info.err;
  EXPECT_EQ(Count(info.err, "not a MAG file"), 2u) << info.err;
}

// A host folder lists at most 100 000 entries, as an archive or image does;
// the rest is named as left out.
TEST_F(HostileContainerTest, AHostFolderListsAtMostTheCap) {
  ClearViewerSettings();
  const std::string folder = dir.path() + "/crowded";
  fs::create_directory(folder);
  for (int i = 0; i <= 100000; ++i) {
    const std::string name = folder + "/N" + std::to_string(i) + ".TXT";
    close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
  }
  const tool_test::Run info = tool_test::RunMag({"info", folder});
  EXPECT_NE(info.err.find(folder + ": more than 100000 entries: the rest of the folder is not read"), std::string::npos)
      << info.err;
  const tool_test::Run viewer = Viewer({"/K", folder});
  EXPECT_NE(viewer.err.find("more than 100000 entries: the rest of the folder is not shown"), std::string::npos)
      << viewer.err;
}

}  // namespace
}  // namespace magtool

