// The tool's writes when something goes wrong: a full disk, a directory it
// may not write, an output that names a directory or one of the inputs, a
// kill in the middle of a batch. Whatever happens, what was there stays as
// it was, nothing partial takes a final name, and the reason is the
// system's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "mag_fixture.h"
#include "png_file.h"
#include "tool_run.h"
#include "viewer_variables.h"

namespace magtool {
using namespace codec;
namespace {

namespace fs = std::filesystem;

// A small tmpfs mounted for one test, or a reason why there is none.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, int kilobytes) : path_(path) {
    fs::create_directories(path);
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "); run as root to test a full disk";
    }
  }
  ~SmallDisk() {
    if (why_.empty()) umount(path_.c_str());
  }
  const std::string& why() const { return why_; }

  // Takes up the space left with one file, so the next write fails.
  void FillUp() const {
    std::ofstream filler(path_ + "/filler", std::ios::binary);
    const std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }

 private:
  std::string path_;
  std::string why_;
};

// The names in a directory, sorted.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

class SafeWriteTest : public ::testing::Test {
 protected:
  mag_fixture::FixtureDir dir;
  std::string good = dir.Write("GOOD.MAG", mag_fixture::EncodeMag(mag_fixture::Noise(640, 400, 7)));
  std::string png = PngOf(good);

  std::string PngOf(const std::string& mag) {
    const tool_test::Run run = tool_test::RunMag({"topng", "-o", dir.path() + "/made", mag});
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.path() + "/made/" + fs::path(mag).stem().string() + ".png";
  }
};

// On a full disk the old target is left as it was, with no partial file
// beside it.
TEST_F(SafeWriteTest, FullDiskKeepsTheOldTarget) {
  const std::string disk = dir.path() + "/disk";
  SmallDisk small(disk, 64);
  if (!small.why().empty()) GTEST_SKIP() << small.why();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string target;
  };
  const Case cases[] = {
      {"topng", {"topng", "-f", "-o", disk, good}, disk + "/GOOD.png"},
      {"frompng", {"frompng", "-f", "-o", disk + "/OUT.MAG", png}, disk + "/OUT.MAG"},
  };
  for (const Case& c : cases) {
    std::ofstream(c.target, std::ios::binary).write(reinterpret_cast<const char*>(kOld.data()), kOld.size());
  }
  small.FillUp();
  const std::vector<std::string> before = Names(disk);
  for (const Case& c : cases) {
    const tool_test::Run run = tool_test::RunMag(c.args);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find("cannot write " + c.target + ": No space left on device"), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_EQ(tool_test::ReadBytes(c.target), kOld) << c.name;
    EXPECT_EQ(Names(disk), before) << c.name << ": a partial file was left";
  }
}

// The tool run as another user, for a directory it may not write: root may
// write anywhere, so a test run as root drops to nobody in the child.
tool_test::Run RunMagUnprivileged(const std::vector<std::string>& args, const std::string& scratch) {
  const std::string out = scratch + "/out", err = scratch + "/err", mag = tool_test::MagPath();
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    test_environment::ClearViewerVariables();
    std::vector<char*> argv = {const_cast<char*>(mag.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  tool_test::Run run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> text = tool_test::ReadBytes(err);
  run.err.assign(text.begin(), text.end());
  return run;
}

TEST_F(SafeWriteTest, ReadOnlyDirectoryIsReportedAndLeftAlone) {
  // Everyone may pass through the test's directory and read its files; the
  // output directory is writable by its owner alone (root) or by nobody.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                  fs::perms::group_read | fs::perms::others_read);
  fs::permissions(png, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(good, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir.path() + "/made", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                            fs::perms::group_read | fs::perms::others_read);
  const std::string locked = dir.path() + "/locked";
  fs::create_directories(locked);
  fs::permissions(locked, geteuid() == 0 ? fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec
                                         : fs::perms::owner_read | fs::perms::owner_exec);
  const std::string scratch = dir.path() + "/scratch";
  fs::create_directories(scratch);
  fs::permissions(scratch, fs::perms::all);
  struct Case {
    std::vector<std::string> args;
    std::string target;
  };
  const Case cases[] = {
      {{"topng", "-o", locked, good}, locked + "/GOOD.png"},
      {{"frompng", "-o", locked + "/OUT.MAG", png}, locked + "/OUT.MAG"},
  };
  for (const Case& c : cases) {
    const tool_test::Run run = RunMagUnprivileged(c.args, scratch);
    if (run.status == 125) GTEST_SKIP() << "cannot change to the user nobody";
    EXPECT_EQ(run.status, 2) << c.args[0];
    EXPECT_NE(run.err.find("cannot write " + c.target + ": Permission denied"), std::string::npos)
        << c.args[0] << ": " << run.err;
    EXPECT_TRUE(Names(locked).empty()) << c.args[0];
  }
  fs::permissions(locked, fs::perms::owner_all);
}

// Outputs that must not be written: a directory, one of the inputs (by
// name, by hard link or by symbolic link), an existing file without -f.
TEST_F(SafeWriteTest, RefusesOutputsThatWouldLoseAFile) {
  fs::create_directories(dir.path() + "/emptydir");
  fs::create_directories(dir.path() + "/pngdir/GOOD.png");
  const std::string selfNamed = dir.Write("SELF.png", tool_test::ReadBytes(good));
  fs::create_hard_link(png, dir.path() + "/HARD.MAG");
  fs::create_symlink(png, dir.path() + "/SOFT.MAG");
  const std::string kept = dir.Write("KEPT.MAG", kOld);
  struct Case {
    std::vector<std::string> args;
    std::string want;     // in the error line
    std::string touched;  // a file or directory that must be as it was
  };
  const Case cases[] = {
      {{"frompng", "-f", "-o", dir.path() + "/emptydir", png}, ": Is a directory", dir.path() + "/emptydir"},
      {{"frompng", "-f", "-o", dir.path() + "/pngdir", png}, ": Is a directory", dir.path() + "/pngdir/GOOD.png"},
      {{"topng", "-f", "-o", dir.path() + "/pngdir", good}, ": Is a directory", dir.path() + "/pngdir/GOOD.png"},
      // Without -f a folder is named as one too, not as a file -f would replace.
      {{"topng", "-o", dir.path() + "/pngdir", good}, ": Is a directory", dir.path() + "/pngdir/GOOD.png"},
      {{"frompng", "-o", dir.path() + "/emptydir", png}, ": Is a directory", dir.path() + "/emptydir"},
      {{"thumbnail", good, dir.path() + "/emptydir"}, ": Is a directory", dir.path() + "/emptydir"},
      {{"topng", "-f", selfNamed}, "is one of the input files", selfNamed},
      {{"frompng", "-f", "-o", dir.path() + "/HARD.MAG", png}, "is one of the input files", png},
      {{"frompng", "-f", "-o", dir.path() + "/SOFT.MAG", png}, "is one of the input files", png},
      {{"frompng", "-o", kept, png}, "exists already; -f replaces it", kept},
  };
  for (const Case& c : cases) {
    const auto before = fs::is_directory(c.touched) ? std::vector<uint8_t>{} : tool_test::ReadBytes(c.touched);
    const tool_test::Run run = tool_test::RunMag(c.args);
    EXPECT_EQ(run.status, 2) << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.want), std::string::npos) << "have " << run.err << "want " << c.want;
    ASSERT_TRUE(fs::exists(c.touched)) << c.touched;
    if (!fs::is_directory(c.touched)) {
      EXPECT_EQ(tool_test::ReadBytes(c.touched), before) << c.touched;
    }
  }
  for (const std::string& name : Names(dir.path())) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

// A batch killed at any moment: every PNG under its final name is whole.
TEST_F(SafeWriteTest, KillDuringABatchLeavesOnlyWholeFiles) {
  const std::string batch = dir.path() + "/batch", out = dir.path() + "/out";
  fs::create_directories(batch);
  const std::vector<uint8_t> mag = tool_test::ReadBytes(good);
  std::vector<std::string> args = {tool_test::MagPath(), "topng", "-q", "-j", "4", "-o", out};
  for (int i = 0; i < 400; ++i) args.push_back(dir.Write("batch/P" + std::to_string(i) + ".MAG", mag));
  const pid_t child = fork();
  if (child == 0) {
    test_environment::ClearViewerVariables();
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Waits, without a clock, until the batch has written a few files.
  auto written = [&] {
    std::error_code none;
    if (!fs::is_directory(out, none)) return 0;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(out, none)) count += entry.path().extension() == ".png";
    return count;
  };
  int status = 0;
  while (written() < 20 && waitpid(child, &status, WNOHANG) == 0) sched_yield();
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  int whole = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() != ".png") continue;
    PngPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(entry.path().string(), &picture, &error)) << entry.path() << ": " << error;
    EXPECT_EQ(picture.width * picture.height, 640 * 400) << entry.path();
    ++whole;
  }
  EXPECT_GE(whole, 20);
}

}  // namespace
}  // namespace magtool
