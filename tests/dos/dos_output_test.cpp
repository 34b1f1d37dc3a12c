// Standard output as a DOS text stream, and the exit path.
#include "dos_fixture.h"

namespace {

using dos_test::DosTest;

TEST_F(DosTest, StandardOutputTurnsEachLineFeedIntoCrLf) {
  const struct {
    std::string written, want;
  } cases[] = {
      {"plain", "plain"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"keep\r\n", "keep\r\r\n"},  // the stream adds CR before every LF, as DOS's does
      {std::string("\x1b[>1h\0z", 7), std::string("\x1b[>1h\0z", 7)},
  };
  for (const auto& c : cases) {
    pc.host.ClearOutput();
    DosWrite(c.written.data(), c.written.size());
    EXPECT_EQ(pc.host.Output(), c.want) << "written " << c.written;
  }
}

TEST_F(DosTest, PrintfAndPutCharGoThroughTheSameStream) {
  EXPECT_EQ(DosPrintf("%s  : %u\n", "A.MAG", 65534u), 15);
  DosPutChar('\n');
  const std::string longText(1000, 'x');
  DosPrintf("[%s]\n", longText.c_str());
  EXPECT_EQ(pc.host.Output(), "A.MAG  : 65534\r\n\r\n[" + longText + "]\r\n");
}

TEST_F(DosTest, ExitEndsTheProgramWithItsStatus) {
  EXPECT_EQ(testing_host::StatusOf([] { DosExit(3); }), 3);
}

}  // namespace
