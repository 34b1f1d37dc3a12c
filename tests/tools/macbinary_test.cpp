// Pictures that came through a Macintosh, behind a 128-byte MacBinary
// header: each kind converts, checks and thumbnails as the bare file does,
// info says where the picture lies, and a header that does not hold is no
// way around the picture's own signature.
#include <gtest/gtest.h>

#include <sstream>

#include "check.h"
#include "info.h"
#include "macbinary_writer.h"
#include "mag_fixture.h"
#include "maki_fixture.h"
#include "pi_fixture.h"
#include "picture_file.h"
#include "thumbnail.h"
#include "tool_run.h"
#include "topng.h"

namespace magtool {
namespace {

struct Kind {
  const char* name;  // the file's name, which says its kind
  std::vector<uint8_t> bytes;
};

std::vector<Kind> Kinds() {
  mag_fixture::Picture lines200 = mag_fixture::Gradient(64, 20);
  lines200.screenMode = 0x01;
  pi_fixture::Picture pi = pi_fixture::Mixed(37, 20, 8);
  pi.machine = "X68K";
  return {{"PIC.MAG", mag_fixture::EncodeMag(lines200)},
          {"PIC.MKI", maki_fixture::EncodeMaki(mag_fixture::Gradient(64, 16), maki_fixture::Kind::kB)},
          {"PIC.PI", pi_fixture::EncodePi(pi)}};
}

std::string Output(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
                   const std::vector<std::string>& args) {
  std::ostringstream out, err;
  command(args, out, err);
  return out.str() + err.str();
}

std::vector<uint8_t> Png(const std::string& file) {
  mag_fixture::FixtureDir out;
  std::ostringstream log, err;
  EXPECT_EQ(RunTopng({"-q", "-o", out.path(), file}, log, err, false), 0) << err.str();
  return tool_test::ReadBytes(out.path() + "/PIC.png");
}

TEST(MacBinaryTest, EachKindConvertsChecksAndThumbnailsAsTheBareFile) {
  for (const Kind& kind : Kinds()) {
    mag_fixture::FixtureDir bare, wrapped;
    const std::string barePath = bare.Write(kind.name, kind.bytes);
    const std::string wrappedPath = wrapped.Write(kind.name, macbinary_writer::Wrap(kind.bytes, kind.name));
    EXPECT_EQ(Png(wrappedPath), Png(barePath)) << kind.name;
    const std::string bareCheck = Output(RunCheck, {barePath}), wrappedCheck = Output(RunCheck, {wrappedPath});
    EXPECT_EQ(wrappedCheck.substr(wrappedCheck.find(':')), bareCheck.substr(bareCheck.find(':'))) << kind.name;
    std::ostringstream out, err;
    EXPECT_EQ(RunThumbnail({"-s", "32", wrappedPath, wrapped.path() + "/thumb.png"}, out, err), 0) << err.str();
    EXPECT_EQ(RunThumbnail({"-s", "32", barePath, bare.path() + "/thumb.png"}, out, err), 0) << err.str();
    EXPECT_EQ(tool_test::ReadBytes(wrapped.path() + "/thumb.png"), tool_test::ReadBytes(bare.path() + "/thumb.png"))
        << kind.name;
    const std::string info = Output(RunInfo, {wrappedPath});
    EXPECT_NE(info.find("  container    MacBinary: a 128-byte header, then the picture (" +
                        std::to_string(kind.bytes.size()) + " bytes)\n"),
              std::string::npos)
        << info;
    const std::string json = Output(RunInfo, {"--json", wrappedPath});
    EXPECT_NE(json.find("\"macBinary\": {\"headerBytes\": 128, \"dataFork\": " + std::to_string(kind.bytes.size())),
              std::string::npos)
        << json;
  }
}

// A header whose fields do not hold is not taken off; a data fork longer
// than the file is read as far as the file goes, as a cut bare file.
TEST(MacBinaryTest, OnlyAHeaderThatHoldsIsTakenOff) {
  const std::vector<uint8_t> mag = mag_fixture::EncodeMag(mag_fixture::Gradient(64, 16));
  struct Case {
    const char* name;
    size_t byte;
    uint8_t value;
  };
  const Case broken[] = {{"byte 0 set", 0, 1}, {"no name", 1, 0}, {"a name too long", 1, 64},
                         {"byte 74 set", 74, 1}, {"byte 82 set", 82, 1}};
  for (const Case& c : broken) {
    std::vector<uint8_t> bytes = macbinary_writer::Wrap(mag);
    bytes[c.byte] = c.value;
    codec::DecodedPicture picture;
    std::string error;
    EXPECT_FALSE(codec::DecodePicture(bytes, false, &picture, &error)) << c.name;
    EXPECT_NE(error.find("not a MAG file"), std::string::npos) << c.name << ": " << error;
  }
  const std::vector<uint8_t> cut(mag.begin(), mag.end() - 20);
  std::vector<uint8_t> longFork = macbinary_writer::Wrap(cut, "PIC", static_cast<uint32_t>(mag.size()));
  longFork.resize(128 + cut.size());
  codec::DecodedPicture fromWrapped, fromCut;
  std::string error;
  ASSERT_TRUE(codec::DecodePicture(longFork, false, &fromWrapped, &error)) << error;
  ASSERT_TRUE(codec::DecodePicture(cut, false, &fromCut, &error)) << error;
  EXPECT_EQ(fromWrapped.pixels, fromCut.pixels);
}

}  // namespace
}  // namespace magtool
