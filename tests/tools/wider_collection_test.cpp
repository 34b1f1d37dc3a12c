// The wider collection where the tool and the viewer meet it: Pi pictures
// and MacBinary-wrapped files stored in an archive convert like loose ones,
// and the viewer keeps its own rule, refusing all but PC-98 MAG files.
#include <gtest/gtest.h>

#include <filesystem>

#include "macbinary_writer.h"
#include "mag_fixture.h"
#include "pi_fixture.h"
#include "tool_run.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;

TEST(WiderCollectionTest, AnArchivesPiAndMacBinaryMembersConvertLikeLooseFiles) {
  mag_fixture::FixtureDir dir;
  const std::vector<uint8_t> pi = pi_fixture::EncodePi(pi_fixture::Mixed(24, 12, 4));
  const std::vector<uint8_t> mag = mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8));
  // The backslash in the first member's name separates directories: the picture is expected under
  // SUB in the output and is reported as SUB/A.PI. README.TXT is no picture and must be passed
  // over without spoiling the exit status.
  const std::string zip = dir.Write("PICS.ZIP", zip_writer::Zip({{"SUB\\A.PI", pi, true},
                                                                  {"B.MAG", macbinary_writer::Wrap(mag), false},
                                                                  {"README.TXT", {'h', 'i'}, false}}));
  const std::string loose = dir.Write("A.PI", pi);
  const std::string out = dir.path() + "/png";
  tool_test::Run run = tool_test::RunMag({"topng", "-q", "-o", out, zip});
  EXPECT_EQ(run.status, 0) << run.err;
  run = tool_test::RunMag({"topng", "-q", "-o", dir.path() + "/loose", loose});
  EXPECT_EQ(run.status, 0) << run.err;
  // Equal bytes show that the way through the archive changes nothing in the PNG. For the
  // MacBinary member only the existence of its PNG is checked.
  EXPECT_EQ(tool_test::ReadBytes(out + "/SUB/A.png"), tool_test::ReadBytes(dir.path() + "/loose/A.png"));
  EXPECT_TRUE(fs::exists(out + "/B.png"));
  run = tool_test::RunMag({"check", zip});
  EXPECT_EQ(run.status, 0) << run.out;
  // The exact text also shows that members are listed in archive order and that README.TXT gets no
  // line.
  EXPECT_EQ(run.out, zip + ":SUB/A.PI: ok\n" + zip + ":B.MAG: ok\n");
}

TEST(WiderCollectionTest, TheViewerShowsPc98MagFilesAlone) {
  mag_fixture::FixtureDir dir;
  dir.Write("A.PI", pi_fixture::EncodePi(pi_fixture::Mixed(24, 12, 4)));
  // The picture inside the wrapper is one the tool converts in the test above, so the refusal here
  // comes from the wrapper.
  dir.Write("B.MAG", macbinary_writer::Wrap(mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8))));
  for (const char* name : {"A.PI", "B.MAG"}) {
    const tool_test::Run viewer =
        tool_test::RunProgram(tool_test::ViewerPath(), {name}, {{"ZEDEZO_DISPLAY", "none"}}, dir.path());
    EXPECT_EQ(viewer.status, 1) << name;
    EXPECT_NE(viewer.out.find(std::string(name) + "  : 知らないデータ形式です."), std::string::npos)
        << name << ": " << viewer.out << viewer.err;
  }
}

}  // namespace
