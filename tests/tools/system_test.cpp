// The built tool as a whole: exit statuses, topng against the viewer's own
// snapshot of the same file, the corpus of real files, and the samples
// against what scripts/make-samples makes of them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lzh_writer.h"
#include "mag_fixture.h"
#include "maki_fixture.h"
#include "png_file.h"
#include "codec_fixtures.h"
#include "tool_run.h"
#include "zip_writer.h"

namespace magtool {
using namespace codec;
namespace {

namespace fs = std::filesystem;

// Runs the built mag, and the viewer beside it, as child processes and judges them by exit status,
// printed text and the files they leave. The tests work in a folder of their own, where the
// fixture puts one readable picture, one in the older format and a path at which nothing is made.
// Its members depend on their order: dir must come first, as the files after it are written
// through it. The comparisons with the viewer and the corpus also read files from the source tree,
// but write their results into that folder.
class ToolSystemTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16)));
  // A MAKI01 signature and nothing more: no picture at all.
  std::string notMag = dir.Write("NOTMAG.MAG", {'M', 'A', 'K', 'I', '0', '1', 'A', ' '});
  std::string missing = dir.path() + "/MISSING.MAG";
};

TEST_F(ToolSystemTest, ExitStatusSaysWhatWorked) {
  const std::string out = dir.path() + "/png";
  const std::string empty = dir.path() + "/empty";
  fs::create_directories(empty);
  struct Case {
    std::vector<std::string> args;
    int want;
    bool wrongCall = false;  // then the message points to the help
  };
  // The rows run in order and share the folder out: the first topng makes GOOD.png, the one with
  // -f replaces it, and the next, without -f, must fail because it is there. The statuses follow
  // one rule: 0 when every input worked, 1 when some did, 2 when none did or the call was wrong.
  const Case cases[] = {
      {{"--help"}, 0},
      {{"--version"}, 0},
      {{}, 2, true},
      {{"paint"}, 2, true},
      {{"info", "--help"}, 0},
      {{"info"}, 2, true},
      {{"info", good}, 0},
      {{"info", "--json", good, missing}, 1},
      {{"info", notMag, missing}, 2},
      {{"info", "--colour", good}, 2, true},
      {{"topng", "-o", out, good}, 0},
      {{"topng", "-f", "-o", out, good, notMag}, 1},
      {{"topng", "-o", out, good}, 2},  // the PNG is there now, and kept
      {{"topng", "-o", out, notMag, missing}, 2},
      {{"topng", "--lines=odd", good}, 2, true},
      {{"topng", "--palette", "12bit", good}, 2, true},
      {{"topng", "--jobs=0", good}, 2, true},
      {{"check", good, good}, 0},
      {{"check", good, notMag}, 1},
      {{"check", missing}, 2},
      {{"frompng"}, 2, true},
      {{"frompng", "a.png", "b.png"}, 2, true},
      {{"frompng", "--x0=640", "a.png"}, 2, true},
      {{"info", empty}, 2},  // a folder with no MAG file, and an endless device: refused, no hang
      {{"topng", "-o", out, "/dev/zero"}, 2},
      {{"frompng", "-o", dir.path() + "/Z.MAG", dir.path()}, 2},
  };
  for (const Case& c : cases) {
    const tool_test::Run run = tool_test::RunMag(c.args);
    std::string call;
    for (const std::string& arg : c.args) call += " " + arg;
    EXPECT_EQ(run.status, c.want) << "mag" << call << ": have " << run.status << ", want " << c.want << "\n"
                                  << run.err;
    if (c.wrongCall) {
      EXPECT_NE(run.err.find("Try 'mag"), std::string::npos) << "mag" << call << ": " << run.err;
    }
  }
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the version after it open.
  EXPECT_EQ(tool_test::RunMag({"--version"}).out.rfind("mag (ZEDEZO) ", 0), 0u);
}

// The libraries a run may not need are loaded when it first needs them:
// the dynamic loader, asked to say which files it loads, names liblhasa for
// an LZH archive and libpng for a PNG file read, and none of them (nor
// libarchive) for a loose picture converted.
TEST_F(ToolSystemTest, LoadsLibrariesOnlyWhenARunNeedsThem) {
  const std::string archive =
      dir.Write("PICS.LZH", lzh_writer::Archive({{1, "A.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16))}}));
  const std::vector<std::pair<std::string, std::string>> sayLoads = {{"LD_DEBUG", "files"}};
  auto run = [&](const std::vector<std::string>& arguments) {
    return tool_test::RunProgram(tool_test::MagPath(), arguments, sayLoads);
  };
  const tool_test::Run loose = run({"topng", "-o", dir.path() + "/loose", good});
  EXPECT_EQ(loose.status, 0) << loose.err;
  EXPECT_NE(loose.err.find("file=libdeflate"), std::string::npos) << "the loader names what it loads\n" << loose.err;
  for (const char* library : {"liblhasa", "libarchive", "libpng"}) {
    EXPECT_EQ(loose.err.find(library), std::string::npos) << library << "\n" << loose.err;
  }
  const tool_test::Run stored = run({"topng", "-o", dir.path() + "/stored", archive});
  EXPECT_EQ(stored.status, 0) << stored.err;
  EXPECT_NE(stored.err.find("file=liblhasa"), std::string::npos) << stored.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/stored/A.png"));
  const tool_test::Run back = run({"frompng", "-o", dir.path() + "/BACK.MAG", dir.path() + "/loose/GOOD.png"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.err.find("file=libpng"), std::string::npos) << back.err;
  EXPECT_TRUE(fs::exists(dir.path() + "/BACK.MAG"));
}

TEST_F(ToolSystemTest, TopngNamesEachFailureAndGoesOn) {
  const std::string out = dir.path() + "/png";
  fs::create_directories(dir.path() + "/other");
  const std::string twin = dir.Write("other/GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Filled(8, 8, 1)));
  const tool_test::Run run = tool_test::RunMag({"topng", "-o", out, notMag, good, missing, twin});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(fs::exists(out + "/GOOD.png"));
  EXPECT_EQ(run.err, "mag topng: " + notMag + ": the file ends inside the header\n" +
                         "mag topng: " + missing + ": No such file or directory\n" + "mag topng: " + twin +
                         ": its PNG name " + out + "/GOOD.png is the one of " + good + "\n");
  // Without -o each PNG lands beside its MAG file.
  EXPECT_EQ(tool_test::RunMag({"topng", twin}).status, 0);
  EXPECT_TRUE(fs::exists(dir.path() + "/other/GOOD.png"));
}

// MAKI01 pictures through every command that reads pictures: the PNG
// holds the picture's colour numbers and 200-line pictures at their shown
// height; a damaged file converts as far as it goes while check names the
// damage; a folder stands for its MKI files too; the viewer still refuses
// them.
TEST_F(ToolSystemTest, TakesMakiPicturesThroughEveryCommand) {
  mag_fixture::Picture lines200 = mag_fixture::Noise(320, 100, 4);
  lines200.screenMode = 0x01;
  fs::create_directories(dir.path() + "/pics/sub");
  const std::string mki = dir.Write("pics/sub/LINES.mki", maki_fixture::EncodeMaki(lines200, maki_fixture::Kind::kA));
  maki_fixture::MakiParts cut = maki_fixture::EncodeParts(mag_fixture::Gradient(640, 400), maki_fixture::Kind::kB);
  cut.pixels.resize(cut.pixels.size() / 2);
  const std::string damaged = dir.Write("pics/CUT.MKI", maki_fixture::Serialise(cut));

  const std::string out = dir.path() + "/png";
  tool_test::Run run = tool_test::RunMag({"topng", "-q", "-r", "-o", out, dir.path() + "/pics"});
  ASSERT_EQ(run.status, 0) << run.err;
  PngPicture png;
  std::string error;
  ASSERT_TRUE(ReadPng(out + "/sub/LINES.png", &png, &error)) << error;
  EXPECT_EQ(png.width, 320);
  EXPECT_EQ(png.height, 200);
  ASSERT_TRUE(png.indexed);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(png.indices[y * 320 + x], lines200.pixels[y / 2 * 320 + x]) << x << ", " << y;
    }
  }
  EXPECT_TRUE(fs::exists(out + "/CUT.png"));

  run = tool_test::RunMag({"check", mki, damaged});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, mki + ": ok\n" + damaged + ": fails\n  the pixel data holds " +
                         std::to_string(cut.pixels.size()) + " bytes, the picture needs " +
                         std::to_string(2 * cut.pixels.size()) + " (the file is cut short)\n");
  run = tool_test::RunMag({"info", damaged});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("    fault: the pixel data holds"), std::string::npos) << run.out;

  const tool_test::Run viewer = tool_test::RunProgram(tool_test::ViewerPath(), {"SUB\\LINES.MKI"},
                                                      {{"ZEDEZO_DISPLAY", "none"}}, dir.path() + "/pics");
  EXPECT_EQ(viewer.status, 1);
  EXPECT_NE(viewer.out.find("知らないデータ形式です."), std::string::npos) << viewer.out << viewer.err;
}

// A batch far larger than the files flushed together at once, with few
// descriptors so that it takes many rounds: every good file is converted,
// each failure is named in the order of the arguments, and no temporary
// file is left.
TEST_F(ToolSystemTest, TopngBatchOfManyRoundsConvertsEveryGoodFile) {
  const std::string out = dir.path() + "/png";
  fs::create_directories(dir.path() + "/batch");
  const std::vector<uint8_t> mag = mag_fixture::EncodeMag(mag_fixture::Filled(8, 8, 3));
  std::vector<std::string> args = {"topng", "-q", "-j", "3", "-o", out};
  std::string wantErr;
  int failing = 0;
  for (int i = 0; i < 300; ++i) {
    const bool bad = i % 37 == 5;
    const std::string name = "batch/P" + std::to_string(i) + ".MAG";
    args.push_back(dir.Write(name, bad ? std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'} : mag));
    if (bad) {
      wantErr += "mag topng: " + args.back() + ": not a MAG file: it does not begin with \"MAKI02  \"\n";
      ++failing;
    }
  }
  struct rlimit before {};
  getrlimit(RLIMIT_NOFILE, &before);
  struct rlimit few = before;
  few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 64);  // rounds of 8 files
  setrlimit(RLIMIT_NOFILE, &few);
  const tool_test::Run run = tool_test::RunMag(args);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, wantErr);
  int converted = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(entry.path().string(), &picture, &error)) << entry.path() << ": " << error;
    ++converted;
  }
  EXPECT_EQ(converted, 300 - failing);
}

// The line of text that holds want, without its indent; empty when none.
std::string LineHolding(const std::string& text, const std::string& want) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(want) != std::string::npos) return line.substr(line.find_first_not_of(' '));
  }
  return "";
}

// A header whose rectangle cannot be decoded gets one reason, the same from
// check, info, topng and thumbnail.
TEST_F(ToolSystemTest, EveryCommandGivesTheSameReasonForABadRectangle) {
  struct Case {
    const char* name;
    uint16_t x0, y0, x1, y1;
    bool colours256;
    const char* want;
  };
  const Case cases[] = {
      {"x1 = y1 = 65535", 0, 0, 65535, 65535, false,
       "the picture is 8192 columns of 8 pixels wide, more than the 128 a line can hold"},
      {"129 columns", 0, 0, 1031, 15, false, "129 columns of 8 pixels wide"},
      {"first line below the screen", 0, 400, 63, 415, false, "starts below the screen (y0 = 400)"},
      {"x1 left of x0", 9, 0, 0, 15, false, "the picture is empty: (9, 0)-(0, 15), x1 lies left of x0"},
      {"y1 above y0", 0, 5, 63, 4, false, "the picture is empty: (0, 5)-(63, 4), y1 lies above y0"},
      {"32768 lines", 0, 0, 63, 32768, false, "y1 lies 32768 lines or more below y0"},
      {"256 colours, x1 = y1 = 65535", 0, 0, 65535, 65535, true, "the picture is empty: (0, 0)-(65535, 65535)"},
      {"256 colours, too large", 0, 0, 65535, 30000, true, "too large to decode (65536 x 30001 pixels)"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.colours256 ? codec_test::Make256(8, 2, std::vector<uint8_t>(16, 3))
                                              : mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
    // The rectangle's four words stand 4 bytes into the header, behind the 1Ah.
    const size_t at = std::find(bytes.begin() + 8, bytes.end(), 0x1A) - bytes.begin() + 1 + 4;
    const uint16_t corners[] = {c.x0, c.y0, c.x1, c.y1};
    for (int i = 0; i < 4; ++i) {
      bytes[at + 2 * i] = static_cast<uint8_t>(corners[i]);
      bytes[at + 2 * i + 1] = static_cast<uint8_t>(corners[i] >> 8);
    }
    const std::string file = dir.Write("BAD.MAG", bytes);
    const tool_test::Run check = tool_test::RunMag({"check", file});
    const std::string reason = LineHolding(check.out, c.want);
    ASSERT_FALSE(reason.empty()) << c.name << ": check says\n" << check.out;
    EXPECT_EQ(check.status, 2) << c.name;
    EXPECT_NE(tool_test::RunMag({"info", file}).out.find(reason), std::string::npos) << c.name << ": " << reason;
    const tool_test::Run topng = tool_test::RunMag({"topng", "-f", "-o", dir.path() + "/png", file});
    EXPECT_EQ(topng.err, "mag topng: " + file + ": " + reason + "\n") << c.name;
    const tool_test::Run thumbnail = tool_test::RunMag({"thumbnail", file, dir.path() + "/thumb.png"});
    EXPECT_EQ(thumbnail.err, "mag thumbnail: " + file + ": " + reason + "\n") << c.name;
  }
}

// The text rows of a snapshot's text dump that hold anything but blanks.
int TextRowsUsed(const std::string& dumpPath) {
  std::ifstream dump(dumpPath);
  std::string line;
  int used = 0;
  for (int row = 0; row < 25 && std::getline(dump, line); ++row) {
    // Keeps the last row in use, not a count of them: text on rows 0 and 3 alone gives 4, so blank
    // rows between texts are left out of the comparison too.
    if (line.find_first_not_of(' ') != std::string::npos) used = row + 1;
  }
  return used;
}

// EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
// function that has a result. The size is checked here because the caller finds a pixel at y * 640
// + x.
std::vector<Rgb> Colours(const std::string& png) {
  PngPicture picture;
  std::string error;
  EXPECT_TRUE(ReadPng(png, &picture, &error)) << png << ": " << error;
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 400);
  return PixelColours(picture);
}

// What the viewer shows of each file, below its text, is what topng --screen
// writes, with the viewer's default blank lines for 200-line pictures. A MAG
// file with an archive appended is that MAG picture to both, not the
// picture inside the archive.
TEST_F(ToolSystemTest, TopngShowsWhatTheViewerShows) {
  std::vector<std::pair<std::string, std::string>> files;  // a short name here, the source
  for (const char* sample : {"TILES.MAG", "NIGHT200.MAG", "TESTCARD.MAG"}) {
    files.push_back({sample, std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + sample});
  }
  std::vector<uint8_t> appended = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
  const std::vector<uint8_t> zip = zip_writer::Zip({{"INSIDE.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(320, 100))}});
  appended.insert(appended.end(), zip.begin(), zip.end());
  files.push_back({"APPENDED.MAG", dir.Write("appended-source", appended)});
  if (!tool_test::CorpusDir().empty()) {
    files.push_back({"TEST2.MAG", tool_test::CorpusDir() + "/test2.mag"});
    files.push_back({"TEST.MAG", tool_test::CorpusDir() + "/test.mag"});
  }
  for (const auto& [name, source] : files) {
    fs::copy_file(source, dir.path() + "/" + name, fs::copy_options::overwrite_existing);
    const std::string snapshots = dir.path() + "/snap-" + name;
    const tool_test::Run viewer = tool_test::RunProgram(
        tool_test::ViewerPath(), {name},
        {{"ZEDEZO_DISPLAY", "none"}, {"ZEDEZO_SNAPSHOT", snapshots}, {"ZEDEZO_KEYS", "ESC"}}, dir.path());
    ASSERT_TRUE(fs::exists(snapshots + "/0001.png")) << name << ": " << viewer.out << viewer.err;
    const tool_test::Run tool =
        tool_test::RunMag({"topng", "--screen", "--lines=blank", "-o", dir.path() + "/screen", dir.path() + "/" + name});
    ASSERT_EQ(tool.status, 0) << name << ": " << tool.err;
    const std::vector<Rgb> shown = Colours(snapshots + "/0001.png");
    const std::vector<Rgb> converted = Colours(dir.path() + "/screen/" + fs::path(name).stem().string() + ".png");
    const int firstRow = 16 * TextRowsUsed(snapshots + "/0001.txt");
    ASSERT_LT(firstRow, 200) << name;
    for (int y = firstRow; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        const Rgb have = converted[y * 640 + x], want = shown[y * 640 + x];
        ASSERT_EQ(have, want) << name << " pixel " << x << ", " << y;
      }
    }
  }
}

TEST_F(ToolSystemTest, TakesTheCorpusThroughInfoAndTopng) {
  const std::string corpus = tool_test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no shared corpus beside this checkout";
  struct Case {
    const char* file;
    const char* info;  // a line info must print
    int width, height;
  };
  const Case cases[] = {
      {"test2.mag", "  comment      \"MG   >\xe8\xac\x8e<              \"\n", 640, 400},
      {"test.mag", "  screen mode  07h: 200-line, 8-colour, digital palette\n", 640, 400},
      {"ryza01.mag", "  header at    byte 19\n", 640, 400},
      {"test.mki", "  saver        \"X68K MAKI.R v1.09      \"\n", 640, 400},
  };
  for (const Case& c : cases) {
    const std::string path = corpus + "/" + c.file;
    const tool_test::Run info = tool_test::RunMag({"info", path});
    EXPECT_EQ(info.status, 0) << c.file;
    EXPECT_NE(info.out.find(c.info), std::string::npos) << c.file << ": have\n" << info.out << "want " << c.info;
    EXPECT_EQ(tool_test::RunMag({"check", path}).status, 0) << c.file;
    // A folder each, as test.mag and test.mki make the same PNG name.
    const std::string out = dir.path() + "/" + c.file;
    ASSERT_EQ(tool_test::RunMag({"topng", "-o", out, path}).status, 0) << c.file;
    PngPicture png;
    std::string error;
    ASSERT_TRUE(ReadPng(out + "/" + fs::path(c.file).stem().string() + ".png", &png, &error)) << error;
    EXPECT_EQ(png.width, c.width) << c.file;
    EXPECT_EQ(png.height, c.height) << c.file;
  }
}

TEST_F(ToolSystemTest, CommittedSamplesAreWhatTheScriptMakes) {
  const std::string made = dir.path() + "/samples";
  const std::string script = std::string(ZEDEZO_SOURCE_DIR) + "/scripts/make-samples";
  const tool_test::Run run = tool_test::RunProgram("/bin/bash", {script, ZEDEZO_BINARY_DIR, made});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(made)) names.push_back(entry.path().filename().string());
  // A directory iterator promises no order, so both lists are sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<std::string> committed;
  for (const auto& entry : fs::directory_iterator(std::string(ZEDEZO_SOURCE_DIR) + "/samples")) {
    committed.push_back(entry.path().filename().string());
  }
  std::sort(committed.begin(), committed.end());
  EXPECT_EQ(names, committed);
  for (const std::string& name : names) {
    // Byte for byte, so any change that makes the script write other files fails here until the
    // samples are made and committed anew.
    EXPECT_EQ(tool_test::ReadBytes(made + "/" + name),
              tool_test::ReadBytes(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name))
        << name << " differs from what scripts/make-samples makes";
  }
  const tool_test::Run check = tool_test::RunMag({"check", made + "/LANDSCAP.MAG", made + "/NIGHT200.MAG",
                                                  made + "/PLASMA.MAG", made + "/TESTCARD.MAG", made + "/TILES.MAG"});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST_F(ToolSystemTest, SampleDocumentsAreShiftJisWithBoxDrawing) {
  bool longerThanAPage = false;
  for (const char* name : {"TESTCARD", "LANDSCAP", "NIGHT200", "TILES", "PLASMA"}) {
    const std::vector<uint8_t> bytes = tool_test::ReadBytes(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name + ".DOC");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("\x84\xA5"), std::string::npos) << name << ": no box-drawing ├ (84A5h)";
    size_t lines = 0;
    // Searching single bytes is enough in Shift-JIS: the second byte of a two-byte character is
    // 40h or above, so neither LF nor CR can be half of one.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      EXPECT_EQ(text[at - 1], '\r') << name << ": a line ends without CR LF";
      ++lines;
    }
    // One document with more than 24 line ends is enough; exactly 24 would still fit the page.
    longerThanAPage = longerThanAPage || lines > 24;
  }
  EXPECT_TRUE(longerThanAPage) << "one document runs past the viewer's 24-line page";
}

}  // namespace
}  // namespace magtool
