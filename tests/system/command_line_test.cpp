// The program's command line, end to end: the exact bytes on standard output
// and the exit status, for help, errors and the patterns it builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mag_fixture.h"
#include "run_zedezo.h"

namespace {

using system_run::DosText;
using system_run::RunZedezo;

const std::string kUsage = DosText(
    "usage      : ZEDEZO [/<switch>] [<filename[.MAG]>]\n"
    " switch    : K       = key wait cancel\n"
    " switch    : F       = fade in / fade out\n"
    " switch    : V<tone> = tone( 0 - 100 )\n"
    " switch    : H or ?  = put help message\n"
    "  key      :  INS    = half toning  on / off\n"
    "  key      :  DEL    = text display on / off \n");

std::string NotFound(const std::string& pattern) { return DosText("[ " + pattern + " ] が見つかりません.\n"); }
std::string Unknown(const std::string& argument) {
  return DosText("'" + argument + "'は知らないスイッチです.\n") + kUsage;
}

// Printable in a failure message: the bytes as they are, escapes shown.
std::string Shown(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c < 0x20) text += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    else text += static_cast<char>(c);
  }
  return text;
}

TEST(CommandLineTest, OutputAndStatusBeforeAnyImage) {
  const std::string longName(80, 'N');
  const std::string longest = std::string(6, ' ') + std::string(60, 'D') + "\\ABCDEFGH.MAG";
  struct Case {
    std::vector<std::string> arguments;
    std::string wantOutput;
    int wantStatus;
  };
  const Case cases[] = {
      {{"/H"}, kUsage, 0},
      {{"-h"}, kUsage, 0},
      {{"/?"}, kUsage, 0},
      {{"/Help", "/Q"}, kUsage, 0},
      {{"/Q", "/H"}, Unknown("/Q"), 1},
      {{"-x"}, Unknown("-x"), 1},
      {{"/1"}, Unknown("/1"), 1},
      {{"/K", "/F", "/H", "A"}, kUsage, 0},
      {{"/K", "/F", "/H", "A", "B"}, kUsage, 1},
      {{"/H", "A", "B", "C", "D"}, kUsage, 1},
      // Accepted tones, shown by reaching the H after them.
      {{"/V50", "/H"}, kUsage, 0},
      {{"-v50%", "/H"}, kUsage, 0},
      {{"/V", "/H"}, kUsage, 0},
      {{"/V100", "/H"}, kUsage, 0},
      {{"/V 7", "/H"}, kUsage, 0},
      {{"/V101", "/H"}, kUsage, 1},
      {{"/V-1"}, kUsage, 1},
      {{"/V99999999999999999999"}, kUsage, 1},
      // Patterns, shown by the message for no match in an empty directory.
      {{}, NotFound("*.MAG"), 1},
      {{"PICS\\"}, NotFound("PICS\\*.MAG"), 1},
      {{"PICS"}, NotFound("PICS.MAG"), 1},
      {{"A:"}, NotFound("A:*.MAG"), 1},
      {{"/"}, NotFound("/*.MAG"), 1},
      {{"-"}, NotFound("-.MAG"), 1},
      {{"*.*"}, NotFound("*.*"), 1},
      {{"X?.PIC"}, NotFound("X?.PIC"), 1},
      {{".DOC"}, NotFound("*.DOC"), 1},
      {{"ONE", "TWO"}, NotFound("ONE.MAG"), 1},
      {{"/K", "sub/NAME"}, NotFound("sub/NAME.MAG"), 1},
      {{"表"}, NotFound("表.MAG"), 1},
      {{"表\\"}, NotFound("表\\*.MAG"), 1},
      {{"ソフト\\絵"}, NotFound("ソフト\\絵.MAG"), 1},
      {{longest}, NotFound(std::string(60, 'D') + "\\ABCDEFGH.MAG"), 1},
      {{longName}, kUsage, 1},
      // A directory is cut to 65 characters; with a drive before it, no
      // 8.3 name would fit behind it any more.
      {{std::string(70, 'D') + "\\X"}, NotFound(std::string(65, 'D') + "\\X.MAG"), 1},
      {{"A:" + std::string(70, 'D') + "\\X"}, kUsage, 1},
      {{"/H", longName}, kUsage, 1},
  };
  mag_fixture::FixtureDir empty;
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& argument : c.arguments) what += "[" + argument + "] ";
    const system_run::Result result = RunZedezo(empty.path(), c.arguments);
    EXPECT_EQ(result.status, c.wantStatus) << what;
    EXPECT_EQ(result.output, c.wantOutput) << what << "\nhave " << Shown(result.output) << "\nwant "
                                           << Shown(c.wantOutput);
  }
}

TEST(CommandLineTest, LeavingTheViewerGivesStatusOne) {
  mag_fixture::FixtureDir dir;
  dir.Write("ONE.MAG", mag_fixture::EncodeMag(mag_fixture::Gradient(32, 8)));
  const system_run::Result result = RunZedezo(dir.path(), {}, {{"ZEDEZO_KEYS", "ESC"}});
  EXPECT_EQ(result.status, 1);
  // The function-key line is hidden before the first image and shown again
  // at the end.
  EXPECT_EQ(result.output.rfind("\x1b[>1h", 0), 0u) << Shown(result.output);
  EXPECT_NE(result.output.find("ONE.MAG"), std::string::npos) << Shown(result.output);
  EXPECT_NE(result.output.find("\x1b[>1l"), std::string::npos) << Shown(result.output);
}

}  // namespace
