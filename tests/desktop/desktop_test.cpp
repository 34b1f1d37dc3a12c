// The desktop integration as installed: `cmake --install` into a staging
// prefix, then the thumbnailer, the two plug-ins, the file type, the desktop
// entry, the icon, the metainfo, the man pages and the Debian packages
// checked there with the tools the desktop itself uses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "macbinary_writer.h"
#include "mag_fixture.h"
#include "maki_fixture.h"
#include "codec_fixtures.h"
#include "pi_fixture.h"
#include "png_file.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;
using Process = tool_test::Run;
using tool_test::RunProgram;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The build compiles both paths in as string literals, so the tests run only where these two trees
// still stand.
const std::string kBuild = ZEDEZO_BINARY_DIR;
const std::string kSource = ZEDEZO_SOURCE_DIR;

// A file that cannot be opened gives "", so a missing staged file shows as a failed match in the
// caller, with the empty text printed.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first program of that name on the PATH, or "".
std::string Which(const std::string& name) {
  std::stringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(path, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The command passes through sh, which splits words and handles redirection, so callers must put
// single quotes round each path they build in.
Process Shell(const std::string& command, const Environment& environment = {}, const std::string& directory = "") {
  return RunProgram("/bin/sh", {"-c", command}, environment, directory);
}

// One staged installation for all the tests, with MAG files to read: the
// samples, the corpus, fixtures of the kinds the tool reads (200-line,
// 8-colour, 256-colour), each beside the PNG `mag topng` makes of it, and
// broken files that every reader must refuse.
class Installed : public ::testing::Test {
 protected:
  // The install comes first because Staged() searches its tree. Nothing is asserted here: the
  // install's result is kept in install_ for SetUp() to check before each test.
  static void SetUpTestSuite() {
    files_ = new mag_fixture::FixtureDir;
    stage_ = files_->path() + "/stage";
    // One component (all there is), so that the build's install_manifest.txt
    // keeps listing what the user installed.
    install_ = RunProgram(Which("cmake"), {"--install", kBuild, "--prefix", stage_, "--component", "Unspecified"});
    fs::create_directories(files_->path() + "/in");
    WriteInputs(files_->path() + "/in");
    // This must follow the install, since it writes over the loaders.cache found in the stage.
    if (!SanitizerRuntime().empty()) QueryLoadersAgain();
  }

  // Built with the sanitizers, the loader loads only into a program that
  // has their runtime first: the system's programs get it preloaded.
  static const Environment& SanitizerRuntime() {
#if defined(ZEDEZO_SANITIZER_RUNTIME)
    static const Environment preload = {{"LD_PRELOAD", ZEDEZO_SANITIZER_RUNTIME}};
#else
    static const Environment preload;
#endif
    return preload;
  }
  // The install's loader cache, made again by a query tool that could load
  // the instrumented loader.
  static void QueryLoadersAgain() {
    const std::string cache = Staged("loaders.cache");
    std::string loaders;
    // A cache knows just the loaders named to the query tool, so the system's are listed along
    // with the staged one. Each path is quoted for the shell.
    for (const fs::path& loader : fs::directory_iterator(fs::path(GDK_PIXBUF_SYSTEM_LOADERS))) {
      if (loader.extension() == ".so") loaders += " '" + loader.string() + "'";
    }
    loaders += " '" + Staged("libpixbufloader-mag.so") + "'";
    Shell("'" GDK_PIXBUF_QUERY_LOADERS "'" + loaders + " > '" + cache + "'", SanitizerRuntime());
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  // A fatal failure in SetUp() keeps the test body from running, so after a failed install each
  // test reports the install's own output instead of errors that follow from it.
  void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

  static void WriteInputs(const std::string& dir) {
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
      std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return dir + "/" + name;
    };
    mag_fixture::Picture lines200 = mag_fixture::Gradient(320, 100);
    lines200.screenMode = 0x01;
    lines200.comment = "ZDZO    \x93\xfa\x96\x7b";  // 日本, in Shift-JIS
    mag_fixture::Picture colours8 = mag_fixture::Gradient(64, 40);
    colours8.screenMode = 0x02;
    std::vector<uint8_t> indices(100 * 30);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 7);
    // The second has a comment in Shift-JIS.
    std::vector<std::string> good = {write("GRADIENT.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(200, 120))),
                                     write("LINES200.MAG", mag_fixture::EncodeMag(lines200)),
                                     write("COLOURS8.MAG", mag_fixture::EncodeMag(colours8)),
                                     write("COLOURS256.MAG", codec_test::Make256(100, 30, indices))};
    // MAKI01 pictures of both kinds, 200-line and of an odd size, with the
    // saver's text as the comment.
    maki_fixture::MakiParts makiLines200 = maki_fixture::EncodeParts(lines200, maki_fixture::Kind::kB);
    makiLines200.saver = "ZDZO    \x93\xfa\x96\x7b\x1A";
    using maki_fixture::Kind;
    good.push_back(write("MAKIA.MKI", maki_fixture::EncodeMaki(mag_fixture::Gradient(640, 400), Kind::kA)));
    good.push_back(write("MAKIB200.mki", maki_fixture::Serialise(makiLines200)));
    good.push_back(write("MAKIODD.MKI", maki_fixture::EncodeMaki(mag_fixture::Noise(37, 13, 2), Kind::kB)));
    // Pi pictures: 16 and 256 colours, odd sizes, another machine's colours
    // and the 200-line shape.
    pi_fixture::Picture piTall = pi_fixture::Mixed(61, 48, 8);
    piTall.machine = "MSX2";
    piTall.aspectN = 2;
    pi_fixture::Picture piX68000 = pi_fixture::Mixed(37, 20, 4);
    piX68000.machine = "X68K";
    piX68000.comment = "ZDZO    \x93\xfa\x96\x7b";
    good.push_back(write("PI16.PI", pi_fixture::EncodePi(pi_fixture::Mixed(640, 400, 4))));
    good.push_back(write("PITALL.pi", pi_fixture::EncodePi(piTall)));
    good.push_back(write("PIX68K.PI", pi_fixture::EncodePi(piX68000)));
    piSource_ = dir + "/PI16.PI";
    // MAG files of other machines, their size told from the header as the
    // machine shows them: an MSX2+'s YJK screen with pixels twice as wide,
    // an MSX's screen 6 with four pixels a byte and twice as tall, an
    // X68000's 200-line picture in square pixels.
    for (const auto& [name, machine, flags] : {std::tuple{"MSXYJK.MAG", 0x03, 0x20}, std::tuple{"MSXSCR6.MAG", 0x03, 0x64},
                                               std::tuple{"X68000.MAG", 0x68, 0x00}}) {
      mag_fixture::MagParts parts = mag_fixture::EncodeParts(lines200);
      parts.header.machineCode = static_cast<uint8_t>(machine);
      parts.header.machineFlags = static_cast<uint8_t>(flags);
      good.push_back(write(name, mag_fixture::Serialise(parts)));
    }
    // Each kind as it came through a Macintosh, behind a MacBinary header.
    good.push_back(write("MACBIN.MAG", macbinary_writer::Wrap(mag_fixture::EncodeMag(lines200))));
    good.push_back(write("MACBIN.MKI", macbinary_writer::Wrap(maki_fixture::Serialise(makiLines200))));
    good.push_back(write("MACBIN.PI", macbinary_writer::Wrap(pi_fixture::EncodePi(piTall))));
    for (const fs::path& sample : fs::directory_iterator(kSource + "/samples")) {
      if (sample.extension() == ".MAG") good.push_back(sample.string());
    }
    thumbnailSource_ = good.back();
    makiSource_ = dir + "/MAKIA.MKI";
    if (const std::string corpus = tool_test::CorpusDir(); !corpus.empty()) {
      for (const fs::path& file : fs::directory_iterator(corpus)) {
        if (file.extension() == ".mag" || file.extension() == ".mki") good.push_back(file.string());
      }
      thumbnailSource_ = good.back();
      if (fs::exists(corpus + "/test.mki")) makiSource_ = corpus + "/test.mki";
    }
    for (const std::string& mag : good) {
      const std::string png = dir + "/" + fs::path(mag).stem().string() + ".png";
      if (tool_test::RunMag({"topng", "-q", "-o", dir, mag}).status == 0) good_.push_back({mag, png});
    }
    mag_fixture::MagParts huge = mag_fixture::EncodeParts(mag_fixture::Gradient(16, 16));
    huge.header.x1 = 0xFFFF;
    huge.header.y1 = 0xFFFF;
    mag_fixture::MagParts empty = mag_fixture::EncodeParts(mag_fixture::Gradient(16, 16));
    empty.header.y1 = 0;
    empty.header.y0 = 5;
    const std::vector<uint8_t> whole = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
    maki_fixture::MakiParts digital = maki_fixture::EncodeParts(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kA);
    digital.flags = 0x02;
    maki_fixture::MakiParts hugeMaki = maki_fixture::EncodeParts(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kA);
    hugeMaki.x1 = 0xFFFF;
    std::vector<uint8_t> piBits5 = pi_fixture::EncodePi(pi_fixture::Mixed(8, 8, 4));
    piBits5[11] = 5;  // bits a pixel, behind "Pi", the comment "TEST", 1Ah, 0 and the mode and aspect
    bad_ = {write("SIGONLY.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' '}),
            write("NOHEADER.MAG", {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'x', 0x1A, 0, 0}),
            write("HALF.MAG", std::vector<uint8_t>(whole.begin(), whole.begin() + 40)),
            write("HUGE.MAG", mag_fixture::Serialise(huge)),
            write("EMPTY.MAG", mag_fixture::Serialise(empty)),
            write("SIGONLY.MKI", {'M', 'A', 'K', 'I', '0', '1', 'B', ' '}),
            write("DIGITAL.MKI", maki_fixture::Serialise(digital)),
            write("HUGE.MKI", maki_fixture::Serialise(hugeMaki)),
            write("SIGONLY.PI", {'P', 'i'}),
            write("BITS5.PI", piBits5)};
  }

  // The staged file of that name, wherever the install put it.
  static std::string Staged(const std::string& name) {
    // The library directories differ between systems, so the whole stage is searched by file name.
    // The first match wins, which needs names that occur once in the tree; callers get "" when
    // there is none.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage_)) {
      if (entry.path().filename() == name) return entry.path().string();
    }
    return "";
  }
  // What the desktop's programs need to see the staged tree and nothing of
  // the user's own.
  static Environment DesktopEnvironment() {
    // The staged share directory precedes the system's, so its entries win while the shared base
    // data stays within reach. XDG_DATA_HOME points into the scratch directory to shut out the
    // user's own file types.
    return {{"XDG_DATA_DIRS", stage_ + "/share:/usr/share"},
            {"XDG_DATA_HOME", files_->path() + "/home"},
            {"GDK_PIXBUF_MODULE_FILE", Staged("loaders.cache")}};
  }

  // The thumbnails of the picture: by the entry's command line, and by
  // gdk-pixbuf-thumbnailer through the loader.
  static void ThumbnailsOf(const std::string& picture);

  struct GoodFile {
    std::string mag, png;
  };
  static inline mag_fixture::FixtureDir* files_ = nullptr;
  static inline std::string stage_;
  static inline Process install_;
  static inline std::vector<GoodFile> good_;
  static inline std::vector<std::string> bad_;
  static inline std::string thumbnailSource_;  // a corpus file when this checkout has them, else a sample
  static inline std::string makiSource_;       // the corpus's MAKI01 picture, else a generated one
  static inline std::string piSource_;         // a generated Pi picture
};

TEST_F(Installed, TheThumbnailerEntryAndGdkPixbufWriteThumbnails) {
  for (const std::string& picture : {thumbnailSource_, makiSource_, piSource_}) ThumbnailsOf(picture);
}

void Installed::ThumbnailsOf(const std::string& picture) {
  SCOPED_TRACE(picture);
  // The .thumbnailer's own command line, as a file manager runs it.
  const std::string entry = ReadText(Staged("zedezo-mag.thumbnailer"));
  EXPECT_NE(entry.find("\nMimeType=image/x-mag;image/x-mki;image/x-pi;\n"), std::string::npos) << entry;
  std::smatch exec;
  ASSERT_TRUE(std::regex_search(entry, exec, std::regex("\nExec=([^\n]*)"))) << entry;
  std::string command = exec[1];
  const std::string out = files_->path() + "/entry.png";
  command = std::regex_replace(command, std::regex("%s"), "128");
  command = std::regex_replace(command, std::regex("%i"), "'" + picture + "'");
  command = std::regex_replace(command, std::regex("%o"), "'" + out + "'");
  Process run = Shell(command, {{"PATH", stage_ + "/bin:/usr/bin:/bin"}});
  EXPECT_EQ(run.status, 0) << command << "\n" << run.err;
  EXPECT_EQ(ReadText(out).substr(1, 3), "PNG") << command;

  const std::string thumbnailer = Which("gdk-pixbuf-thumbnailer");
  if (thumbnailer.empty()) GTEST_SKIP() << "gdk-pixbuf-thumbnailer is not installed (libgdk-pixbuf2.0-bin)";

  const std::string thumbnail = files_->path() + "/gdk.png";
  Environment environment = DesktopEnvironment();
  environment.insert(environment.end(), SanitizerRuntime().begin(), SanitizerRuntime().end());
  run = RunProgram(thumbnailer, {"-s", "128", picture, thumbnail}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadText(thumbnail).substr(1, 3), "PNG") << run.err;
}

TEST_F(Installed, TheGdkPixbufLoaderGivesTheToolsPixelsAndRefusesBadFiles) {
  std::vector<std::string> args;
  // All files go to one run of the reader, as "good MAG PNG" and "bad FILE" groups. Its exit
  // status counts the failed checks, and 100 means it could not make sense of the arguments.
  for (const GoodFile& file : good_) args.insert(args.end(), {"good", file.mag, file.png});
  for (const std::string& file : bad_) args.insert(args.end(), {"bad", file});
  const Process run = RunProgram(kBuild + "/tests/desktop/pixbuf_read", args, DesktopEnvironment());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST_F(Installed, TheQtPluginsGiveTheToolsPixelsSizesAndComments) {
  int versions = 0;
  for (const std::string version : {"5", "6"}) {
    const std::string reader = kBuild + "/tests/desktop/qt" + version + "_read";
    if (!fs::exists(reader)) continue;
    ++versions;
    std::string plugins;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(stage_)) {
      if (entry.path().string().find("/qt" + version + "/plugins/imageformats/") != std::string::npos) {
        plugins = entry.path().parent_path().parent_path().string();
      }
    }
    ASSERT_FALSE(plugins.empty()) << "no staged Qt " << version << " plug-in";
    std::vector<std::string> args = {plugins};
    for (const GoodFile& file : good_) args.insert(args.end(), {"good", file.mag, file.png});
    args.insert(args.end(), {"comment", good_[1].mag, good_[1].png, "ZDZO 日本"});
    for (const GoodFile& file : good_) {
      if (fs::path(file.mag).filename() != "MAKIB200.mki") continue;
      args.insert(args.end(), {"comment", file.mag, file.png, "ZDZO 日本"});
    }
    for (const std::string& file : bad_) args.insert(args.end(), {"bad", file});
    const Process run = RunProgram(reader, args, {{"QT_QPA_PLATFORM", "offscreen"}});
    EXPECT_EQ(run.status, 0) << "Qt " << version << ":\n" << run.out;
  }
  if (versions == 0) GTEST_SKIP() << "built without Qt";
}

TEST_F(Installed, TheFileTypeIsKnownByNameAndBySignature) {
  const std::string gio = Which("gio");
  if (gio.empty()) GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
  const std::vector<uint8_t> mag = mag_fixture::EncodeMag(mag_fixture::Gradient(16, 16));
  const std::vector<uint8_t> makiA = maki_fixture::EncodeMaki(mag_fixture::Gradient(16, 16), maki_fixture::Kind::kA);
  const std::vector<uint8_t> makiB = maki_fixture::EncodeMaki(mag_fixture::Gradient(16, 16), maki_fixture::Kind::kB);
  const std::vector<uint8_t> pi = pi_fixture::EncodePi(pi_fixture::Mixed(16, 16, 4));
  const std::vector<uint8_t> macMag = macbinary_writer::Wrap(mag), macPi = macbinary_writer::Wrap(pi);
  const std::vector<uint8_t> unknown = {0x01, 0x02, 0x03, 0x04, 0xF0, 0x0E, 0xBB};
  mag_fixture::FixtureDir dir;
  struct Case {
    std::string name;
    const std::vector<uint8_t>& bytes;
    std::string type;
  };
  const Case cases[] = {
      {"lower.mag", mag, "image/x-mag"},       {"UPPER.MAG", mag, "image/x-mag"},
      {"renamed.bin", mag, "image/x-mag"},     {"no-extension", mag, "image/x-mag"},
      {"lower.mki", makiA, "image/x-mki"},     {"UPPER.MKI", makiB, "image/x-mki"},
      {"renamed-a.bin", makiA, "image/x-mki"}, {"renamed-b", makiB, "image/x-mki"},
      {"by-name-only.Mki", unknown, "image/x-mki"},
      {"lower.pi", pi, "image/x-pi"},          {"UPPER.PI", pi, "image/x-pi"},
      {"renamed-pi.bin", pi, "image/x-pi"},    {"by-name-only.Pi", unknown, "image/x-pi"},
      {"macbinary-mag.bin", macMag, "image/x-mag"}, {"macbinary-pi.bin", macPi, "image/x-pi"},
  };
  for (const Case& c : cases) {
    const Process run = RunProgram(gio, {"info", "-a", "standard::content-type", dir.Write(c.name, c.bytes)},
                                   DesktopEnvironment());
    EXPECT_NE(run.out.find("standard::content-type: " + c.type + "\n"), std::string::npos) << c.name << ":\n"
                                                                                           << run.out;
  }
  if (const std::string xdgMime = Which("xdg-mime"); !xdgMime.empty()) {
    Environment environment = DesktopEnvironment();
    environment.push_back({"XDG_CURRENT_DESKTOP", "GNOME"});  // so that xdg-mime asks gio, as on a desktop
    Process run = RunProgram(xdgMime, {"query", "filetype", dir.path() + "/renamed.bin"}, environment);
    EXPECT_EQ(run.out, "image/x-mag\n") << run.err;
    run = RunProgram(xdgMime, {"query", "filetype", dir.path() + "/renamed-a.bin"}, environment);
    EXPECT_EQ(run.out, "image/x-mki\n") << run.err;
  }
}

// A program in a process group of its own, ended with its group.
class Started {
 public:
  Started(const std::string& command, const Environment& environment) {
    std::string line = "exec env";
    for (const auto& [name, value] : environment) line += " '" + name + "=" + value + "'";
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", (line + " " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Started() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

 private:
  pid_t pid_ = -1;
};

// How many pixels of the screenshot (a binary PPM) have each colour.
std::map<uint32_t, int> ColourCounts(const std::string& ppm) {
  std::istringstream in(ppm);
  std::string magic;
  int width = 0, height = 0, most = 0;
  in >> magic >> width >> height >> most;
  in.get();
  std::map<uint32_t, int> counts;
  std::string pixels(std::istreambuf_iterator<char>(in), {});
  for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
    ++counts[uint32_t{static_cast<uint8_t>(pixels[i])} << 16 | static_cast<uint8_t>(pixels[i + 1]) << 8 |
             static_cast<uint8_t>(pixels[i + 2])];
  }
  return counts;
}

// Eye of GNOME on its own X server shows a 200-line Pi picture through the
// installed loader: its two colours as the PC-98 showed them, each half of
// the picture 100 x 200 pixels on the screen (its 100 lines shown twice).
TEST_F(Installed, EyeOfGnomeShowsAPiPicture) {
#if defined(ZEDEZO_SANITIZER_RUNTIME)
  // eog with the sanitizers' runtime preloaded shows no picture at all; the
  // loader's code runs under the sanitizers in the other loader tests, and
  // this test, which is about what the desktop program shows, in the plain
  // build.
  GTEST_SKIP() << "eog shows nothing with the sanitizers' runtime preloaded";
#endif
  const std::string eog = Which("eog"), xvfb = Which("Xvfb"), import = Which("import"),
                    session = Which("dbus-run-session");
  if (eog.empty() || xvfb.empty() || import.empty() || session.empty()) {
    GTEST_SKIP() << "eog, Xvfb, import (imagemagick) or dbus-run-session is not installed";
  }
  pi_fixture::Picture picture = pi_fixture::Flat(200, 100, 4, 1);
  for (int y = 0; y < 100; ++y) std::fill_n(picture.pixels.begin() + y * 200 + 100, 100, 2);
  picture.palette[1] = {0x9A, 0x5B, 0x3C};
  picture.palette[2] = {0x12, 0xEF, 0x77};
  picture.aspectN = 2;
  mag_fixture::FixtureDir dir;
  const std::string file = dir.Write("HALVES.PI", pi_fixture::EncodePi(picture));
  const std::string displayFile = dir.path() + "/display";
  Started server("'" + xvfb + "' -displayfd 1 -screen 0 800x600x24 -nolisten tcp -noreset > '" + displayFile + "'",
                 {});
  std::string display;
  for (int i = 0; i < 600 && display.empty(); ++i) {
    const std::string said = ReadText(displayFile);
    if (said.find('\n') != std::string::npos) display = ":" + said.substr(0, said.find('\n'));
    if (display.empty()) usleep(100 * 1000);
  }
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  Environment environment = DesktopEnvironment();
  environment.push_back({"DISPLAY", display});
  environment.push_back({"HOME", dir.path()});
  environment.insert(environment.end(), SanitizerRuntime().begin(), SanitizerRuntime().end());
  Started viewer("'" + session + "' '" + eog + "' '" + file + "' > '" + dir.path() + "/eog.log' 2>&1", environment);
  // Screenshots until the picture shows, for at most a minute.
  std::map<uint32_t, int> counts;
  for (int i = 0; i < 300; ++i) {
    const Process shot = RunProgram(import, {"-display", display, "-window", "root", "-depth", "8", "ppm:-"});
    counts = ColourCounts(shot.out);
    if (counts[0x995533] >= 100 * 200 && counts[0x11EE77] >= 100 * 200) break;
    usleep(200 * 1000);
  }
  EXPECT_GE(counts[0x995533], 100 * 200) << ReadText(dir.path() + "/eog.log");
  EXPECT_GE(counts[0x11EE77], 100 * 200);
}

TEST_F(Installed, TheDesktopEntryIsValidAndOpensItsFile) {
  const std::string entry = Staged("zedezo.desktop");
  const std::string text = ReadText(entry);
  // The line breaks on both sides make this match the whole line, so extra arguments or a second
  // type below would fail.
  EXPECT_NE(text.find("\nExec=zedezo %f\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=image/x-mag;\n"), std::string::npos) << text;
  const std::string validate = Which("desktop-file-validate");
  if (validate.empty()) GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
  const Process run = RunProgram(validate, {entry});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The validator can print warnings and hints and still exit with 0, so its output must be empty
  // too.
  EXPECT_EQ(run.out + run.err, "");
}

// The pages are installed compressed, as Debian has them.
std::string Groff(const std::string& page, const std::string& options, std::string* warnings = nullptr) {
  const Process run = Shell("zcat '" + page + "' | groff " + options, {{"PATH", "/usr/bin:/bin"}});
  if (warnings != nullptr) *warnings = run.err;
  return run.out;
}

std::string RenderedPage(const std::string& page) { return Groff(page, "-man -Tascii -P-cbou"); }

// The pages' header line: the release's date and version from the
// changelog, not the day of the build.
TEST_F(Installed, TheManPagesCarryTheReleasesVersionAndDate) {
  for (const std::string page : {"zedezo", "mag"}) {
    const std::string path = Staged(page + ".1.gz");
    ASSERT_FALSE(path.empty()) << page;
    const Process roff = RunProgram(Which("gzip"), {"-dc", path});
    EXPECT_NE(roff.out.find(".TH \"" + page + "\" \"1\" \"" ZEDEZO_RELEASE_DATE "\" \"ZEDEZO " ZEDEZO_VERSION "\""),
              std::string::npos)
        << roff.out.substr(0, 400);
  }
}

TEST_F(Installed, TheManPagesRenderWithoutWarnings) {
  for (const std::string page : {"zedezo.1", "mag.1"}) {
    const std::string path = Staged(page + ".gz");
    ASSERT_FALSE(path.empty()) << page;
    std::string warnings;
    Groff(path, "-ww -man -z", &warnings);
    EXPECT_EQ(warnings, "") << page;
    // Markup the page's source meant as underlining, left as characters.
    const std::string text = RenderedPage(path);
    std::smatch leftover;
    EXPECT_FALSE(std::regex_search(text, leftover, std::regex(R"((^|[^A-Za-z0-9])_[a-z][a-z0-9]*_)")))
        << page << ": " << leftover.str();
  }
}

// Every option, switch and environment variable a text names.
std::set<std::string> OptionsIn(const std::string& text) {
  // An option counts only at the start or after a blank, comma, bracket, bar or quote, so the
  // hyphen inside a word such as "read-only" is not taken for one. From "[-q, --quiet]" come -q
  // and --quiet. Group 1 leaves out the character before.
  static const std::regex kOption(R"((?:^|[\s,\[(|'])(--[a-z][a-z0-9-]*|-[a-zA-Z]\b|/[A-Z?]|ZEDEZO_[A-Z_]+))");
  std::set<std::string> found;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), kOption); match != std::sregex_iterator(); ++match) {
    found.insert((*match)[1]);
  }
  return found;
}

TEST_F(Installed, HelpAndManPagesListTheSameOptions) {
  std::string viewerHelp = RunProgram(stage_ + "/bin/zedezo", {"--help"}).out;
  EXPECT_EQ(OptionsIn(viewerHelp), OptionsIn(RenderedPage(Staged("zedezo.1.gz"))));

  std::string toolHelp = RunProgram(stage_ + "/bin/mag", {"--help"}).out;
  std::smatch commands;
  const std::string listed = toolHelp;
  std::regex command(R"(\n  ([a-z]+) [A-Z])");
  for (auto match = std::sregex_iterator(listed.begin(), listed.end(), command); match != std::sregex_iterator();
       ++match) {
    toolHelp += RunProgram(stage_ + "/bin/mag", {(*match)[1], "--help"}).out;
  }
  EXPECT_EQ(OptionsIn(toolHelp), OptionsIn(RenderedPage(Staged("mag.1.gz"))));
}

// Each environment variable's entry: the text that describes it, and the
// literal values it names (lower-case words and numbers; placeholders such
// as DIR are upper case).
struct VariableEntry {
  std::string text;
  std::set<std::string> values;
};
using VariableEntries = std::map<std::string, VariableEntry>;

bool IsLiteralValue(const std::string& word) { return std::regex_match(word, std::regex("[a-z0-9:]+")); }

// An entry's text and values go to every variable its names part names.
void AddEntry(VariableEntries* entries, const std::string& names, const std::string& text,
              const std::set<std::string>& values) {
  static const std::regex kName("ZEDEZO_[A-Z_]+");
  for (auto name = std::sregex_iterator(names.begin(), names.end(), kName); name != std::sregex_iterator(); ++name) {
    VariableEntry& entry = (*entries)[name->str()];
    entry.text += text + "\n";
    entry.values.insert(values.begin(), values.end());
  }
}

// --help: a line "  NAME=a|b|c, NAME2=..   meaning" each.
VariableEntries HelpVariables(const std::string& help) {
  VariableEntries entries;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  ZEDEZO_", 0) != 0) continue;
    std::set<std::string> values;
    static const std::regex kAssigned(R"(=([^ ,]+))");
    for (auto match = std::sregex_iterator(line.begin(), line.end(), kAssigned); match != std::sregex_iterator();
         ++match) {
      std::istringstream alternatives((*match)[1].str());
      for (std::string value; std::getline(alternatives, value, '|');) {
        if (IsLiteralValue(value)) values.insert(value);
      }
    }
    AddEntry(&entries, line.substr(0, line.find("   ")), line, values);
  }
  return entries;
}

// The man page's ENVIRONMENT section: a tag line of names, then its
// paragraph; the values are the entry's words in bold, which the rendered
// text does not show, so only the names and the text are taken here.
VariableEntries ManPageVariables(const std::string& rendered) {
  VariableEntries entries;
  const std::string heading = "\nENVIRONMENT\n";
  const size_t section = rendered.find(heading);
  if (section == std::string::npos) return entries;
  std::istringstream lines(rendered.substr(section + heading.size()));
  std::string tag, entry;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] != ' ') break;  // the next section
    if (line.find_first_not_of(' ') == 7 && line.compare(7, 7, "ZEDEZO_") == 0) {
      if (!tag.empty()) AddEntry(&entries, tag, entry, {});
      tag = entry = line;
    } else if (!tag.empty()) {
      entry += "\n" + line;
    }
  }
  if (!tag.empty()) AddEntry(&entries, tag, entry, {});
  return entries;
}

// The README's table: "| `NAME`, `NAME2` | values | meaning |", the values
// those in backquotes.
VariableEntries ReadmeVariables(const std::string& readme) {
  VariableEntries entries;
  std::istringstream lines(readme);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `ZEDEZO_", 0) != 0) continue;
    const size_t names = line.find(" | ");
    const size_t valuesEnd = line.find(" | ", names + 3);
    const std::string valueColumn = line.substr(names + 3, valuesEnd - names - 3);
    std::set<std::string> values;
    static const std::regex kQuoted("`([^`]*)`");
    for (auto match = std::sregex_iterator(valueColumn.begin(), valueColumn.end(), kQuoted);
         match != std::sregex_iterator(); ++match) {
      if (IsLiteralValue((*match)[1])) values.insert((*match)[1]);
    }
    AddEntry(&entries, line.substr(0, names), line, values);
  }
  return entries;
}

bool NamesWord(const std::string& text, const std::string& word) {
  return std::regex_search(text, std::regex("(^|[^A-Za-z0-9_])" + word + "($|[^A-Za-z0-9_])"));
}

// The environment variables, and every value one of them takes, are the
// same in --help, the man page and the README.
TEST_F(Installed, HelpManPageAndReadmeListTheSameEnvironment) {
  const VariableEntries help = HelpVariables(RunProgram(stage_ + "/bin/zedezo", {"--help"}).out);
  const VariableEntries page = ManPageVariables(RenderedPage(Staged("zedezo.1.gz")));
  const VariableEntries readme = ReadmeVariables(ReadText(kSource + "/README.md"));
  const auto names = [](const VariableEntries& entries) {
    std::set<std::string> found;
    for (const auto& [name, entry] : entries) found.insert(name);
    return found;
  };
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(names(help), names(readme)) << "--help against the README";
  EXPECT_EQ(names(page), names(readme)) << "the man page against the README";
  const std::pair<const char*, const VariableEntries*> texts[] = {{"--help", &help}, {"the man page", &page},
                                                                  {"the README", &readme}};
  for (const auto& [name, entry] : readme) {
    std::set<std::string> values = entry.values;
    if (help.count(name) != 0) values.insert(help.at(name).values.begin(), help.at(name).values.end());
    for (const std::string& value : values) {
      for (const auto& [where, entries] : texts) {
        if (entries->count(name) == 0) continue;
        EXPECT_TRUE(NamesWord(entries->at(name).text, value))
            << where << " does not name " << value << " for " << name << ":\n" << entries->at(name).text;
      }
    }
  }
}

TEST_F(Installed, TheViewerFindsItsWindowModuleInAMovedTree) {
  const std::string moved = files_->path() + "/moved";
  fs::copy(stage_, moved, fs::copy_options::recursive);
  // With no display the module, once found, says it cannot open a window;
  // a module not found would be "no window: ..." instead.
  const Process run = RunProgram(moved + "/bin/zedezo", {},
                                 {{"ZEDEZO_DISPLAY", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                  {"ZEDEZO_KEYS", "ESC"}, {"ZEDEZO_CLOCK", "virtual"}},
                                 kSource + "/samples");
  EXPECT_EQ(run.err.find("no window:"), std::string::npos) << run.err;
  // The missing "no window:" alone would also pass if the program had stopped earlier; this
  // message shows that the module was reached.
  EXPECT_NE(run.err.find("cannot open a window"), std::string::npos) << run.err;
  EXPECT_EQ(run.status, 2) << run.err;
}

// A window module that cannot be loaded (its libraries gone, the file
// removed) leaves a desktop user a reason in auto mode too, and the viewer
// goes on without a window.
TEST_F(Installed, AutoModeSaysWhyTheWindowModuleDoesNotLoad) {
  const std::string moved = files_->path() + "/no-module";
  fs::copy(stage_, moved, fs::copy_options::recursive);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(moved)) {
    if (entry.path().filename() == "zedezo-window.so") fs::remove(entry.path());
  }
  const Process run = RunProgram(moved + "/bin/zedezo", {},
                                 {{"DISPLAY", ":0"}, {"ZEDEZO_KEYS", "ESC"}, {"ZEDEZO_CLOCK", "virtual"}},
                                 kSource + "/samples");
  EXPECT_NE(run.err.find("zedezo: no window: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("zedezo-window.so"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("LANDSCAP.MAG"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 1) << run.err;
}

// The icon the desktop entry names, at both sizes, and the viewer's
// AppStream metainfo, valid and at the version of the build.
TEST_F(Installed, TheIconAndTheMetainfoAreThereAndValid) {
  const std::string entry = ReadText(Staged("zedezo.desktop"));
  EXPECT_NE(entry.find("\nIcon=zedezo\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::exists(stage_ + "/share/icons/hicolor/scalable/apps/zedezo.svg"));
  codec::PngPicture icon;
  std::string error;
  ASSERT_TRUE(magtool::ReadPng(stage_ + "/share/icons/hicolor/48x48/apps/zedezo.png", &icon, &error)) << error;
  EXPECT_EQ(icon.width, 48);
  EXPECT_EQ(icon.height, 48);

  const std::string metainfo = Staged("example.zedezo.viewer.metainfo.xml");
  ASSERT_FALSE(metainfo.empty());
  EXPECT_NE(ReadText(metainfo).find("<release version=\"" ZEDEZO_VERSION "\""), std::string::npos);
  const std::string appstream = Which("appstreamcli");
  if (appstream.empty()) GTEST_SKIP() << "appstreamcli is not installed (appstream)";
  const Process check = RunProgram(appstream, {"validate", "--no-net", "--pedantic", metainfo});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// The Debian packages as debian/ makes them, from this build (the build
// steps skipped: the build stamp says they are done), with a maintainer set
// for the build: what each holds and depends on, lintian's verdict, and an
// install and purge in a throw-away root.
TEST_F(Installed, TheDebianPackagesInstallAndRemoveCleanly) {
  const std::string dpkg = Which("dpkg");
  if (dpkg.empty() || Which("dpkg-buildpackage").empty() || Which("dh").empty()) {
    GTEST_SKIP() << "dpkg-buildpackage (dpkg-dev) or dh (debhelper) is missing";
  }
  if (!fs::exists(kBuild + "/Makefile")) GTEST_SKIP() << "the packages are made from a Makefile build";
  mag_fixture::FixtureDir work;
  const std::string source = work.path() + "/src";
  fs::create_directories(source);
  fs::copy(kSource + "/debian", source + "/debian", fs::copy_options::recursive);
  // The stamp names every package of debian/control, or dh would configure
  // the build afresh.
  std::ofstream stamp(source + "/debian/debhelper-build-stamp");
  std::istringstream control(ReadText(source + "/debian/control"));
  for (std::string line; std::getline(control, line);) {
    if (line.rfind("Package: ", 0) == 0) stamp << line.substr(9) << "\n";
  }
  stamp.close();
  // Installing for the packages rewrites the build's install_manifest.txt,
  // which lists what the user installed from it: kept as it was.
  const std::string manifest = kBuild + "/install_manifest.txt";
  const bool hadManifest = fs::exists(manifest);
  const std::string userManifest = hadManifest ? ReadText(manifest) : "";
  const std::string maintainer = "Test Maintainer <maintainer@example.org>";
  Process run = Shell(
      "for v in $(env | sed -n 's/^\\(ZEDEZO_[A-Za-z0-9_]*\\)=.*/\\1/p'); do unset \"$v\"; done; "
      "ZEDEZO_MAINTAINER='" + maintainer + "' exec make -f debian/rules binary builddir='" + kBuild + "'",
      {}, source);
  if (hadManifest) {
    std::ofstream(manifest, std::ios::binary) << userManifest;
  } else {
    fs::remove(manifest);
  }
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  std::map<std::string, std::string> debs;  // package name to file
  for (const fs::path& file : fs::directory_iterator(work.path())) {
    if (file.extension() == ".deb") debs[file.filename().string().substr(0, file.filename().string().find('_'))] = file;
  }
  auto field = [&](const std::string& package, const std::string& name) {
    return RunProgram(Which("dpkg-deb"), {"-f", debs[package], name}).out;
  };
  const std::vector<std::string> packages = {"zedezo", "zedezo-tools", "zedezo-pixbuf-loader",
                                             "zedezo-qt5-image-plugin", "zedezo-qt6-image-plugin"};
  for (const std::string& package : packages) {
    ASSERT_EQ(debs.count(package), 1u) << package << " not made: " << run.out;
    EXPECT_EQ(debs.count(package + "-dbgsym"), 1u) << package << "'s debugging symbols";
    EXPECT_EQ(field(package, "Version"), ZEDEZO_VERSION "\n") << package;
    EXPECT_EQ(field(package, "Maintainer"), maintainer + "\n") << package;
  }
  // Each depends on what it needs only: the tool on no window system or
  // toolkit, each plug-in on its own toolkit.
  struct Needs {
    std::string package, field;
    std::vector<std::string> has, hasNot;
  };
  const Needs needs[] = {
      {"zedezo", "Depends", {"unifont", "libsdl2", "libarchive", "libpng16"}, {"libqt", "libgdk-pixbuf"}},
      {"zedezo", "Recommends", {"xfonts-shinonome", "zedezo-tools"}, {"shared-mime-info", "desktop-file-utils"}},
      {"zedezo-tools", "Depends", {"libpng16", "libarchive", "liblhasa"}, {"libsdl", "libqt", "libgtk", "libgdk", "libgl", "libx11"}},
      {"zedezo-pixbuf-loader", "Depends", {"libgdk-pixbuf", "zedezo-tools"}, {"libqt", "libsdl"}},
      {"zedezo-qt5-image-plugin", "Depends", {"libqt5gui5", "zedezo-tools"}, {"libqt6", "libsdl", "libgdk"}},
      {"zedezo-qt6-image-plugin", "Depends", {"libqt6gui6", "zedezo-tools"}, {"libqt5", "libsdl", "libgdk"}},
      {"zedezo-tools", "Suggests", {"zedezo-pixbuf-loader", "zedezo-qt5-image-plugin", "zedezo-qt6-image-plugin"}, {}},
      {"zedezo-pixbuf-loader", "Multi-Arch", {"same"}, {}},
      {"zedezo-qt5-image-plugin", "Multi-Arch", {"same"}, {}},
      {"zedezo-qt6-image-plugin", "Multi-Arch", {"same"}, {}},
  };
  for (const Needs& need : needs) {
    const std::string value = field(need.package, need.field);
    for (const std::string& name : need.has) EXPECT_NE(value.find(name), std::string::npos) << need.package << " " << need.field << ": " << value;
    for (const std::string& name : need.hasNot) EXPECT_EQ(value.find(name), std::string::npos) << need.package << " " << need.field << ": " << value;
  }
  EXPECT_NE(field("zedezo-tools", "Description").find("MAKI01 (.MKI)"), std::string::npos);
  if (const std::string lintian = Which("lintian"); !lintian.empty()) {
    std::vector<std::string> args = {"--fail-on", "error,warning"};
    for (const auto& [package, deb] : debs) args.push_back(deb);
    const Process check = RunProgram(lintian, args);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }

  // A throw-away root holds only the dpkg database: the packages'
  // dependencies (libc and the rest) are not in it, so they are not
  // checked here; the packages have no maintainer scripts of their own.
  const std::string root = work.path() + "/root";
  fs::create_directories(root + "/var/lib/dpkg/info");
  fs::create_directories(root + "/var/lib/dpkg/updates");
  std::ofstream(root + "/var/lib/dpkg/status").close();
  const std::vector<std::string> common = {"--root=" + root, "--force-not-root", "--force-depends",
                                           "--log=" + work.path() + "/dpkg.log"};
  std::vector<std::string> install = common;
  install.push_back("--install");
  for (const std::string& package : packages) install.push_back(debs[package]);
  run = RunProgram(dpkg, install);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::pair<std::string, std::string> files[] = {
      {"zedezo", "/usr/bin/zedezo"},
      {"zedezo", "/usr/libexec/zedezo/zedezo-window.so"},
      {"zedezo", "/usr/share/applications/zedezo.desktop"},
      {"zedezo", "/usr/share/icons/hicolor/48x48/apps/zedezo.png"},
      {"zedezo", "/usr/share/metainfo/example.zedezo.viewer.metainfo.xml"},
      {"zedezo", "/usr/share/man/man1/zedezo.1.gz"},
      {"zedezo-tools", "/usr/bin/mag"},
      {"zedezo-tools", "/usr/share/man/man1/mag.1.gz"},
      {"zedezo-tools", "/usr/share/mime/packages/zedezo.xml"},
      {"zedezo-tools", "/usr/share/thumbnailers/zedezo-mag.thumbnailer"},
      {"zedezo-pixbuf-loader", "libpixbufloader-mag.so"},
      {"zedezo-qt5-image-plugin", "/qt5/plugins/imageformats/libzedezo_mag.so"},
      {"zedezo-qt6-image-plugin", "/qt6/plugins/imageformats/libzedezo_mag.so"},
  };
  for (const auto& [package, file] : files) {
    const std::string listed = RunProgram(dpkg, {"--root=" + root, "-L", package}).out;
    EXPECT_NE(listed.find(file + "\n"), std::string::npos) << package << " lacks " << file << ":\n" << listed;
  }
  for (const std::string& package : packages) {
    EXPECT_TRUE(fs::exists(root + "/usr/share/doc/" + package + "/copyright")) << package;
    EXPECT_NE(ReadText(root + "/usr/share/doc/" + package + "/copyright").find("License: Expat"), std::string::npos);
  }
  run = RunProgram(root + "/usr/bin/mag", {"--version"});
  EXPECT_EQ(run.out, "mag (ZEDEZO) " ZEDEZO_VERSION "\n");

  std::vector<std::string> purge = common;
  purge.push_back("--purge");
  purge.insert(purge.end(), packages.begin(), packages.end());
  run = RunProgram(dpkg, purge);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory() && entry.path().string().find("/var/lib/dpkg/") == std::string::npos) {
      ADD_FAILURE() << "left behind: " << entry.path();
    }
  }
}

}  // namespace
