// The host command line, end to end: each invocation a user may type on
// Linux, and the pictures and documents the program then opens, read from
// the trace's open events. DOS-form command lines keep their meaning
// beside them (command_line_test.cpp has the rest of those).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_stub.h"
#include "image_writer.h"
#include "mag_fixture.h"
#include "run_zedezo.h"

namespace {

using system_run::ReadFile;
using system_run::RunZedezo;

struct Opened {
  std::vector<std::string> pictures;   // opened in binary mode, in order
  std::vector<std::string> documents;  // opened in text mode and found
};

std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  size_t begin = at + key.size();
  if (line[begin] == '"') return line.substr(begin + 1, line.find('"', begin + 1) - begin - 1);
  return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

Opened OpenedIn(const std::string& trace) {
  Opened opened;
  size_t start = 0;
  for (size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = trace.substr(start, end - start);
    if (Field(line, "ev") != "open" || Field(line, "ok") != "true") continue;
    (Field(line, "mode") == "rb" ? opened.pictures : opened.documents).push_back(Field(line, "path"));
  }
  return opened;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "[" + name + "] ";
  return text;
}

class HostCommandLineTest : public ::testing::Test {
 protected:
  HostCommandLineTest() {
    const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8));
    for (const char* name : {"A.MAG", "B.MAG", "c.mag", "BOTH.MAG", "pics/X.MAG", "pics/Y.MAG", "other/A.MAG",
                             "packed/Q.MAG", "packed/P.MAG"}) {
      std::filesystem::create_directories(std::filesystem::path(dir.path() + "/" + name).parent_path());
      dir.Write(name, picture);
    }
    for (const char* name : {"A.DOC", "pics/y.doc", "packed/P.DOC"}) dir.Write(name, {'t', '\n'});
    std::filesystem::create_directory(dir.path() + "/both");
    // lha keeps the members in the order given: Q before P.
    const std::string pack = "cd '" + dir.path() + "/packed' && lha a ../pics.lzh Q.MAG P.MAG P.DOC >/dev/null";
    EXPECT_EQ(std::system(pack.c_str()), 0);
    // A 2HD floppy image with a picture at its root and one with its
    // document in a folder; a D88 file of two disks.
    const image_writer::Bytes floppy = image_writer::MakeFatVolume(
        dir.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions,
        {{"E.MAG", picture}, {"PICS", {}, true}, {"PICS/D.MAG", picture}, {"PICS/D.DOC", {'t', '\n'}}});
    dir.Write("disk.fdi", image_writer::Fdi(floppy, image_writer::k2HD, 0x90));
    const std::vector<int> inOrder{1, 2, 3, 4, 5, 6, 7, 8};
    image_writer::Bytes disks = image_writer::D88(
        image_writer::MakeFatVolume(dir.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions,
                                    {{"F.MAG", picture}}),
        image_writer::k2HD, inOrder);
    const image_writer::Bytes second = image_writer::D88(
        image_writer::MakeFatVolume(dir.path(), image_writer::k2HD.Bytes(), image_writer::k2HDOptions,
                                    {{"G.MAG", picture}}),
        image_writer::k2HD, inOrder);
    disks.insert(disks.end(), second.begin(), second.end());
    dir.Write("two.d88", disks);
    // The archive again as a self-extracting program, and a program that
    // holds no archive.
    dir.Write("PICS.EXE", dos_stub::SelfExtracting(system_run::ReadBinary(Absolute("pics.lzh"))));
    dir.Write("plain.exe", dos_stub::Program());
  }

  std::string Absolute(const std::string& name) const { return dir.path() + "/" + name; }

  mag_fixture::FixtureDir dir;
};

TEST_F(HostCommandLineTest, EachInvocationOpensThePicturesMeant) {
  struct Case {
    std::vector<std::string> arguments;  // "@" before a name makes it absolute
    std::vector<std::string> wantPictures;
    std::vector<std::string> wantDocuments;
  };
  const Case cases[] = {
      // One host file by its absolute path, with its document.
      {{"@A.MAG"}, {"A.MAG"}, {"A.DOC"}},
      // Several host files (a shell-expanded *.mag), switches anywhere.
      {{"/K", "A.MAG", "B.MAG", "c.mag"}, {"A.MAG", "B.MAG", "C.MAG"}, {"A.DOC"}},
      {{"B.MAG", "-k", "A.MAG"}, {"B.MAG", "A.MAG"}, {"A.DOC"}},
      {{"A.MAG", "B.MAG", "c.mag", "pics/X.MAG", "pics/Y.MAG", "/k"},
       {"A.MAG", "B.MAG", "C.MAG", "X.MAG", "Y.MAG"},
       {"A.DOC", "Y.DOC"}},
      // A folder with and without its trailing slash.
      {{"pics", "/K"}, {"X.MAG", "Y.MAG"}, {"Y.DOC"}},
      {{"/K", "@pics"}, {"X.MAG", "Y.MAG"}, {"Y.DOC"}},
      {{"/K", "@pics/"}, {"X.MAG", "Y.MAG"}, {"Y.DOC"}},
      // An archive in its stored order.
      {{"/K", "pics.lzh"}, {"Q.MAG", "P.MAG"}, {"P.DOC"}},
      {{"@pics.lzh", "/V50", "/K"}, {"Q.MAG", "P.MAG"}, {"P.DOC"}},
      // A self-extracting archive as the archive it holds; a program that
      // holds none is no picture.
      {{"/K", "PICS.EXE"}, {"Q.MAG", "P.MAG"}, {"P.DOC"}},
      {{"/K", "@plain.exe", "A.MAG"}, {"A.MAG"}, {"A.DOC"}},
      // A disk image with its folders, and a chosen disk of a D88 file.
      {{"/K", "disk.fdi"}, {"E.MAG", "D.MAG"}, {"D.DOC"}},
      {{"-K", "@two.d88"}, {"F.MAG"}, {}},
      {{"-K", "two.d88@1"}, {"G.MAG"}, {}},
      // The same name from two places: the second gets an alias.
      {{"/K", "@A.MAG", "@other/A.MAG"}, {"A.MAG", "A~1.MAG"}, {"A.DOC"}},
      // An absolute path that names nothing is reported, not taken for a
      // switch; with nothing left to show the program says so.
      {{"/K", "@gone/typo.mag"}, {}, {}},
      // Mixed kinds in argument order.
      {{"/K", "pics.lzh", "pics", "A.MAG"}, {"Q.MAG", "P.MAG", "X.MAG", "Y.MAG", "A.MAG"}, {"P.DOC", "Y.DOC", "A.DOC"}},
      // DOS forms keep their meaning: a folder with a slash is a DOS
      // directory, a name that is both a DOS name and a folder is the DOS
      // name, one existing file is the DOS pattern, and of two names where
      // one is no host file only the first is shown.
      {{"/K", "pics/"}, {"pics/X.MAG", "pics/Y.MAG"}, {"pics/Y.DOC"}},
      {{"/K", "both"}, {"BOTH.MAG"}, {}},
      {{"/K", "A"}, {"A.MAG"}, {"A.DOC"}},
      {{"/K", "A.MAG", "NOTHERE.MAG"}, {"A.MAG"}, {"A.DOC"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument[0] == '@' ? Absolute(argument.substr(1)) : argument);
    }
    const std::string trace = dir.path() + "/trace";
    const system_run::Result result = RunZedezo(dir.path(), arguments, {{"ZEDEZO_TRACE", trace}});
    const Opened opened = OpenedIn(ReadFile(trace));
    EXPECT_EQ(result.status, 1) << Listed(c.arguments);
    EXPECT_EQ(opened.pictures, c.wantPictures) << Listed(c.arguments) << "\nhave " << Listed(opened.pictures);
    EXPECT_EQ(opened.documents, c.wantDocuments) << Listed(c.arguments) << "\nhave " << Listed(opened.documents);
  }
}

TEST_F(HostCommandLineTest, SwitchesKeepTheirMeaning) {
  const system_run::Result help = RunZedezo(dir.path(), {Absolute("A.MAG"), "/H"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("usage      : ZEDEZO"), std::string::npos);
  const system_run::Result unknown = RunZedezo(dir.path(), {"-q", Absolute("pics")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.output.find("'-q'"), 0u);
}

TEST_F(HostCommandLineTest, AnArgumentThatNamesNothingIsReportedAndTheOthersShow) {
  const std::string trace = dir.path() + "/trace";
  const system_run::Result result =
      RunZedezo(dir.path(), {"/K", Absolute("A.MAG"), Absolute("gone.mag"), "B.MAG"}, {{"ZEDEZO_TRACE", trace}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(OpenedIn(ReadFile(trace)).pictures, (std::vector<std::string>{"A.MAG", "B.MAG"}));
}

TEST_F(HostCommandLineTest, ArchivesAndImagesMapAsDrives) {
  const std::string trace = dir.path() + "/trace";
  const system_run::Result result =
      RunZedezo(dir.path(), {"/K", "R:"}, {{"ZEDEZO_TRACE", trace}, {"ZEDEZO_DRIVE_R", Absolute("pics.lzh")}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(OpenedIn(ReadFile(trace)).pictures, (std::vector<std::string>{"R:Q.MAG", "R:P.MAG"}));
  RunZedezo(dir.path(), {"/K", "A:/PICS/"}, {{"ZEDEZO_TRACE", trace}, {"ZEDEZO_DRIVE_A", Absolute("disk.fdi")}});
  const Opened fromImage = OpenedIn(ReadFile(trace));
  EXPECT_EQ(fromImage.pictures, std::vector<std::string>{"A:/PICS/D.MAG"});
  EXPECT_EQ(fromImage.documents, std::vector<std::string>{"A:/PICS/D.DOC"});
  const system_run::Result missing = RunZedezo(dir.path(), {"/K"}, {{"ZEDEZO_DRIVE_R", Absolute("gone.lzh")}});
  EXPECT_EQ(missing.status, 2);
  RunZedezo(dir.path(), {"/K", "S:"}, {{"ZEDEZO_TRACE", trace}, {"ZEDEZO_DRIVE_S", Absolute("PICS.EXE")}});
  EXPECT_EQ(OpenedIn(ReadFile(trace)).pictures, (std::vector<std::string>{"S:Q.MAG", "S:P.MAG"}));
}

// A program that is no self-extracting archive is named as such, wherever
// an archive may be given.
TEST_F(HostCommandLineTest, ProgramWithoutArchiveIsNamed) {
  const std::string plain = Absolute("plain.exe");
  const std::string said = "an MS-DOS program with no LZH archive after it";
  const system_run::Result picked = RunZedezo(dir.path(), {"/K", plain, "A.MAG"});
  EXPECT_EQ(picked.status, 1);
  EXPECT_NE(picked.errors.find("zedezo: " + plain + ": " + said + "\n"), std::string::npos) << picked.errors;
  const system_run::Result mapped = RunZedezo(dir.path(), {"/K"}, {{"ZEDEZO_DRIVE_R", plain}});
  EXPECT_EQ(mapped.status, 2);
  EXPECT_EQ(mapped.errors, "zedezo: ZEDEZO_DRIVE_R: " + plain + ": " + said + "\n");
}

// Folders within folders: with --recursive a folder stands for the
// pictures of its whole tree in path order, each with its document. A link
// to a folder leads into no loop and shows nothing twice; a folder nobody
// may read is named and the others still show.
class RecursiveTest : public HostCommandLineTest {
 protected:
  RecursiveTest() {
    const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8));
    for (const char* name : {"tree/top.mag", "tree/1992/A.MAG", "tree/1991/A.MAG", "tree/1992/deep/C.MAG",
                             "tree/locked/D.MAG"}) {
      std::filesystem::create_directories(std::filesystem::path(Absolute(name)).parent_path());
      dir.Write(name, picture);
    }
    dir.Write("tree/1991/a.doc", {'t', '\n'});
    std::filesystem::create_directory_symlink("..", Absolute("tree/1992/up"));
    std::filesystem::create_directory_symlink("1991", Absolute("tree/again"));
    chmod(Absolute("tree/locked").c_str(), 0);
  }
  ~RecursiveTest() override { chmod(Absolute("tree/locked").c_str(), 0755); }

  Opened Run(const std::string& directory, const std::vector<std::string>& arguments, std::string* errors) {
    const std::string trace = dir.path() + "/trace";
    const system_run::Result result = RunZedezo(directory, arguments, {{"ZEDEZO_TRACE", trace}});
    EXPECT_EQ(result.status, 1) << Listed(arguments);
    *errors = result.errors;
    return OpenedIn(ReadFile(trace));
  }
};

TEST_F(RecursiveTest, TheWholeTreeShowsInPathOrder) {
  const std::vector<std::string> tree{"A.MAG", "A~1.MAG", "C.MAG", "TOP.MAG"};
  struct Case {
    std::string directory;
    std::vector<std::string> arguments;
    std::vector<std::string> wantPictures;
    std::string wantErrors;
  };
  const Case cases[] = {
      {dir.path(), {"--recursive", "/K", "tree"}, tree, "zedezo: tree/locked: the folder cannot be read\n"},
      {dir.path(), {"/K", "tree/", "--recursive"}, tree, "zedezo: tree/locked: the folder cannot be read\n"},
      // No name: the current folder's tree.
      {Absolute("tree"), {"--recursive", "/K"}, tree, "zedezo: ./locked: the folder cannot be read\n"},
      // With the other kinds of name, in argument order; the link up shows
      // the folders around it once.
      {dir.path(),
       {"/K", "--recursive", "pics.lzh", "tree/1992"},
       {"Q.MAG", "P.MAG", "A.MAG", "C.MAG", "A~1.MAG", "TOP.MAG"},
       "zedezo: tree/1992/up/locked: the folder cannot be read\n"},
      // Without the option a folder is its own pictures.
      {dir.path(), {"/K", "tree"}, {"TOP.MAG"}, ""},
  };
  for (const Case& c : cases) {
    std::string errors;
    const Opened opened = Run(c.directory, c.arguments, &errors);
    EXPECT_EQ(opened.pictures, c.wantPictures) << Listed(c.arguments) << "\nhave " << Listed(opened.pictures);
    EXPECT_EQ(errors, c.wantErrors) << Listed(c.arguments);
  }
  std::string errors;
  EXPECT_EQ(Run(dir.path(), {"/K", "--recursive", "tree"}, &errors).documents, std::vector<std::string>{"A.DOC"});
}

// Folders that all hold the same names: each picture gets the first alias
// no other has taken, through the runs of one digit and of two.
TEST_F(RecursiveTest, SameNamesInEveryFolderGetTheFirstFreeAliases) {
  const std::vector<uint8_t> picture = mag_fixture::EncodeMag(mag_fixture::Gradient(8, 8));
  for (int folder = 0; folder <= 10; ++folder) {
    const std::string name = "same/f" + std::string(folder < 10 ? "0" : "") + std::to_string(folder);
    std::filesystem::create_directories(Absolute(name));
    dir.Write(name + "/PICTURES.MAG", picture);
    dir.Write(name + "/PICTURE1.MAG", picture);
  }
  std::string errors;
  const Opened opened = Run(dir.path(), {"--recursive", "/K", "same"}, &errors);
  std::vector<std::string> want{"PICTURE1.MAG", "PICTURES.MAG"};
  for (int n = 1; n <= 9; ++n) want.push_back("PICTUR~" + std::to_string(n) + ".MAG");
  for (int n = 10; n <= 20; ++n) want.push_back("PICTU~" + std::to_string(n) + ".MAG");
  EXPECT_EQ(opened.pictures, want) << Listed(opened.pictures);
}

}  // namespace
