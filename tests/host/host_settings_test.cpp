/*
 * Sets environment variables, reads them back through ReadHostSettings and checks both the
 * resulting fields and the warning text. The environment belongs to the whole process, so the
 * fixture clears the viewer's variables before and after each test. A refused value must leave the
 * default in place and name its variable in the warnings, while an accepted one leaves the
 * warnings empty. That text is what tells the two apart where both give the same field value.
 */
#include "host_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "viewer_variables.h"

namespace {

// Each test starts with no ZEDEZO_ variable set and sets its own.
class HostSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test_environment::ClearViewerVariables(); }
  // Clears again, so that nothing set here reaches a later test in the same process.
  void TearDown() override { SetUp(); }
};

TEST_F(HostSettingsTest, DefaultsWithNothingSet) {
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(settings.display, host::DisplayChoice::kAuto);
  // A separate flag records that keys were given at all, which the string alone could not tell
  // from an empty one.
  EXPECT_FALSE(settings.keysSet);
  EXPECT_EQ(settings.clock, host::ClockChoice::kDefault);
  EXPECT_EQ(settings.stdoutMode, host::StdoutChoice::kUtf8);
  EXPECT_EQ(settings.scanlines, host::ScanlineChoice::kBlank);
  // 0 is no factor but means fit, the same value that the word "fit" gives.
  EXPECT_EQ(settings.scale, 0);
  EXPECT_EQ(settings.aspect, host::AspectChoice::kSquare);
  EXPECT_FALSE(settings.residentPalette);
  EXPECT_TRUE(settings.drives.empty());
  EXPECT_EQ(settings.terminal, host::TerminalChoice::kDetect);
}

TEST_F(HostSettingsTest, ReadsEveryVariable) {
  setenv("ZEDEZO_DISPLAY", "none", 1);
  setenv("ZEDEZO_KEYS", "RET ESC", 1);
  setenv("ZEDEZO_CLOCK", "real", 1);
  setenv("ZEDEZO_SNAPSHOT", "/tmp/snaps", 1);
  setenv("ZEDEZO_TRACE", "/tmp/t.jsonl", 1);
  setenv("ZEDEZO_STDOUT", "sjis", 1);
  setenv("ZEDEZO_RESIDENT_PALETTE", "1", 1);
  setenv("ZEDEZO_SCANLINES", "double", 1);
  setenv("ZEDEZO_SCALE", "3", 1);
  setenv("ZEDEZO_ASPECT", "4:3", 1);
  setenv("ZEDEZO_DRIVE_D", "/srv/pictures", 1);
  // The drive letter may be lower case; it is stored under 'Z', as the map compared below shows.
  setenv("ZEDEZO_DRIVE_z", "/z", 1);
  setenv("ZEDEZO_TERMINAL", "sixel", 1);
  std::string warnings;
  const host::HostSettings settings = host::ReadHostSettings(&warnings);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(settings.display, host::DisplayChoice::kNone);
  EXPECT_TRUE(settings.keysSet);
  EXPECT_EQ(settings.keys, "RET ESC");
  EXPECT_EQ(settings.clock, host::ClockChoice::kReal);
  EXPECT_EQ(settings.snapshotDirectory, "/tmp/snaps");
  EXPECT_EQ(settings.tracePath, "/tmp/t.jsonl");
  EXPECT_EQ(settings.stdoutMode, host::StdoutChoice::kSjis);
  EXPECT_TRUE(settings.residentPalette);
  EXPECT_EQ(settings.scanlines, host::ScanlineChoice::kDouble);
  EXPECT_EQ(settings.scale, 3);
  EXPECT_EQ(settings.aspect, host::AspectChoice::kFourThree);
  EXPECT_EQ(settings.drives, (std::map<char, std::string>{{'D', "/srv/pictures"}, {'Z', "/z"}}));
  EXPECT_EQ(settings.terminal, host::TerminalChoice::kSixel);
}

TEST_F(HostSettingsTest, UnknownValuesWarnAndKeepTheDefault) {
  // The last two entries are wrong in the name, not the value: a drive of two letters and a
  // variable that does not exist must warn too. "2x" must be refused whole, not read as 2.
  const struct {
    const char* variable;
    const char* value;
  } cases[] = {
      {"ZEDEZO_DISPLAY", "x11"}, {"ZEDEZO_CLOCK", "fast"},   {"ZEDEZO_STDOUT", "latin1"},
      {"ZEDEZO_SCALE", "0"},     {"ZEDEZO_SCALE", "2x"},     {"ZEDEZO_SCALE", "99"},
      {"ZEDEZO_ASPECT", "16:9"}, {"ZEDEZO_SCANLINES", "on"}, {"ZEDEZO_TERMINAL", "vt100"},
      {"ZEDEZO_RESIDENT_PALETTE", "yes"}, {"ZEDEZO_DRIVE_DD", "/x"}, {"ZEDEZO_SNAPSHOTS", "/x"},
  };
  for (const auto& c : cases) {
    // Leaves only this case's variable set, so that a warning or a changed field can come from
    // nothing else.
    SetUp();
    setenv(c.variable, c.value, 1);
    std::string warnings;
    const host::HostSettings settings = host::ReadHostSettings(&warnings);
    EXPECT_NE(warnings.find(c.variable), std::string::npos) << c.variable << "=" << c.value << ": " << warnings;
    EXPECT_EQ(settings.display, host::DisplayChoice::kAuto);
    EXPECT_EQ(settings.scale, 0);
    EXPECT_EQ(settings.aspect, host::AspectChoice::kSquare);
    EXPECT_FALSE(settings.residentPalette);
    EXPECT_TRUE(settings.drives.empty());
  }
}

TEST_F(HostSettingsTest, ScaleFitIsZero) {
  setenv("ZEDEZO_SCALE", "fit", 1);
  std::string warnings;
  // The field alone would prove nothing, since 0 is also what a refused value leaves; the empty
  // warnings show that the word was understood.
  EXPECT_EQ(host::ReadHostSettings(&warnings).scale, 0);
  EXPECT_EQ(warnings, "");
}

TEST_F(HostSettingsTest, SlideshowSecondsFromZeroToAnHour) {
  // A null pointer is accepted for a caller that wants no warnings. With nothing set the pace is 3
  // seconds, which is also what the refused rows below fall back to.
  EXPECT_EQ(host::ReadHostSettings(nullptr).slideshowSeconds, 3);
  const struct {
    const char* value;
    double seconds;
    bool warned;
  } rows[] = {{"0", 0, false}, {"1.5", 1.5, false}, {"3600", 3600, false},
              {"-1", 3, true}, {"3601", 3, true},   {"2s", 3, true}, {"", 3, true}};
  for (const auto& row : rows) {
    // The last argument makes setenv overwrite, so each row replaces the value of the one before
    // without clearing.
    setenv("ZEDEZO_SLIDESHOW", row.value, 1);
    std::string warnings;
    EXPECT_EQ(host::ReadHostSettings(&warnings).slideshowSeconds, row.seconds) << row.value;
    EXPECT_EQ(!warnings.empty(), row.warned) << row.value;
  }
}

TEST_F(HostSettingsTest, ScaleFillIsZeroAtAnyScale) {
  const struct {
    const char* value;
    int scale;
    // Filling is a flag of its own because its scale is 0, just as for "fit". The words are
    // case-sensitive: "Fill" is refused and leaves scale 0 with the flag off.
    bool fill;
  } rows[] = {{"fill", 0, true}, {"fit", 0, false}, {"2", 2, false}, {"Fill", 0, false}};
  for (const auto& row : rows) {
    setenv("ZEDEZO_SCALE", row.value, 1);
    const host::HostSettings settings = host::ReadHostSettings(nullptr);
    EXPECT_EQ(settings.scale, row.scale) << row.value;
    EXPECT_EQ(settings.fill, row.fill) << row.value;
  }
}

}  // namespace
