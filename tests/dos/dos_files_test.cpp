// Opening and reading files by DOS path: binary and text mode, lines, read
// errors against short counts, names that do not open, the open trace, the
// bound on a MAG comment on every volume.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <fstream>

#include "dos_fixture.h"
#include "zip_writer.h"

namespace {

using dos_test::DosTest;
using platform::DosOpenMode;

// Reads each file in both modes, so a case shows what text mode takes away and that the bytes are
// still in the file. A carriage return goes even with no line feed after it, and a NUL passes
// through. The literals are split after \x1A because a hex escape would take the following c, d or
// a as further digits; the NUL case gives its length, as the literal would otherwise end at the
// NUL.
TEST_F(DosTest, TextModeDropsCarriageReturnsAndEndsAt1A) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ab\r\ncd\r\n", "ab\ncd\n"},
      {"ab\x1A" "cd", "ab"},
      {"\x1A" "all hidden", ""},
      {"\r\r\r", ""},
      {"line\r\n\x1A\r\nmore\x1A", "line\n"},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  // Write truncates T.DOC each time, so no bytes of a longer earlier case remain behind a shorter
  // one.
  for (const auto& c : cases) {
    Write("T.DOC", c.bytes);
    EXPECT_EQ(ReadAll("D:\\T.DOC", DosOpenMode::kText), c.text) << "file " << c.bytes;
    EXPECT_EQ(ReadAll("D:\\T.DOC", DosOpenMode::kBinary), c.bytes) << "binary mode keeps every byte";
  }
}

TEST_F(DosTest, BinaryReadsCountShortAtTheEndWithoutError) {
  std::string big(70000, '\0');
  // 7 and 256 have no common factor, so the pattern repeats only every 256 bytes: a read that
  // slips by 1 to 255 bytes fails the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Write("BIG.MAG", big);
  const int handle = dos().Open("D:\\BIG.MAG", DosOpenMode::kBinary);
  ASSERT_GE(handle, 0);
  std::vector<char> buffer(65535);
  // A byte first, then blocks: the one-byte read must not lose buffered data.
  ASSERT_EQ(dos().Read(handle, buffer.data(), 1).count, 1);
  EXPECT_EQ(buffer[0], big[0]);
  const platform::DosReadResult first = dos().Read(handle, buffer.data(), 65520);
  EXPECT_FALSE(first.error);
  ASSERT_EQ(first.count, 65520);
  EXPECT_EQ(std::memcmp(buffer.data(), big.data() + 1, 65520), 0);
  const platform::DosReadResult rest = dos().Read(handle, buffer.data(), 65520);
  EXPECT_FALSE(rest.error);
  // The three reads take 1 + 65520 + 4479 = 70000 bytes, so this one asks for more than is left
  // and gets a short count.
  EXPECT_EQ(rest.count, 70000 - 65521);
  EXPECT_EQ(std::memcmp(buffer.data(), big.data() + 65521, rest.count), 0);
  const platform::DosReadResult end = dos().Read(handle, buffer.data(), 80);
  EXPECT_FALSE(end.error) << "the end of the file is no error";
  EXPECT_EQ(end.count, 0);
  dos().Close(handle);
}

TEST_F(DosTest, AHostReadFailureIsAnErrorNotAShortCount) {
  // Reading this process's memory file at offset 0 (an unmapped address)
  // fails with EIO though the file opens as a regular file.
  const int handle = dos().Open("C:\\PROC\\SELF\\MEM", DosOpenMode::kBinary);
  ASSERT_GE(handle, 0);
  char buffer[16];
  EXPECT_TRUE(dos().Read(handle, buffer, sizeof(buffer)).error);
  EXPECT_EQ(dos().ReadLine(handle, buffer, sizeof(buffer)), nullptr);
  dos().Close(handle);
  EXPECT_TRUE(dos().Read(handle, buffer, sizeof(buffer)).error) << "a closed handle";
  // -1 is what a failed Open gives, so reading without checking the handle ends in an error too.
  EXPECT_TRUE(dos().Read(-1, buffer, sizeof(buffer)).error);
}

TEST_F(DosTest, ReadLineActsAsFgetsOnText) {
  Write("L.DOC", "one\r\ntwo is longer\r\n\r\nlast\x1Ahidden\n");
  const int handle = dos().Open("D:\\L.DOC", DosOpenMode::kText);
  ASSERT_GE(handle, 0);
  char buffer[8];
  // The buffer of 8 holds 7 characters and the closing NUL: "two is longer" comes in two pieces,
  // the second with the line feed. An empty line is still a line, and "last" has no line feed
  // because 1Ah ends the text there.
  const char* want[] = {"one\n", "two is ", "longer\n", "\n", "last"};
  for (const char* line : want) {
    ASSERT_EQ(dos().ReadLine(handle, buffer, sizeof(buffer)), buffer) << "want " << line;
    EXPECT_STREQ(buffer, line);
  }
  EXPECT_EQ(dos().ReadLine(handle, buffer, sizeof(buffer)), nullptr) << "nothing after 1Ah";
  dos().Close(handle);
}

TEST_F(DosTest, OpensByAliasAndInAnyCase) {
  Write("long file name.mag", "long");
  Write("Mixed.Mag", "mixed");
  // The alias is made of the first six characters, the blank turned into an underscore, then ~1.
  // Only one file has such a name, so ~2 finds nothing.
  const struct {
    const char* dosPath;
    const char* want;
  } cases[] = {
      {"D:\\LONG_F~1.MAG", "long"},
      {"d:\\long_f~1.mag", "long"},
      {"D:/MIXED.MAG", "mixed"},
      {"D:\\mixed.mag", "mixed"},
      {"D:\\long file name.mag", "<open failed>"},  // DOS knows only the short name
      {"D:\\LONG_F~2.MAG", "<open failed>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.dosPath), c.want) << c.dosPath;
  }
}

TEST_F(DosTest, OpenFailsForWhatIsNoReadableFile) {
  MakeDirectory("DIR.MAG");
  Write("LOCKED.MAG");
  // Permission bits do not hold back root on a Unix host, so this case needs an ordinary user.
  chmod(HostPathOf("LOCKED.MAG").c_str(), 0);
  // A plain open of a FIFO for reading waits for a writer, and none comes here.
  mkfifo(HostPathOf("PIPE.MAG").c_str(), 0644);  // must fail, not hang
  const char* paths[] = {"D:\\DIR.MAG", "D:\\LOCKED.MAG", "D:\\PIPE.MAG", "D:\\NONE.MAG", "Q:\\A.MAG", ""};
  for (const char* path : paths) {
    EXPECT_EQ(dos().Open(path, DosOpenMode::kBinary), -1) << path;
  }
}

TEST_F(DosTest, HandlesAreReusedAfterClose) {
  Write("A.MAG", "a");
  Write("B.MAG", "b");
  const int a = dos().Open("D:\\A.MAG", DosOpenMode::kBinary);
  const int b = dos().Open("D:\\B.MAG", DosOpenMode::kBinary);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  dos().Close(a);
  const int again = dos().Open("D:\\B.MAG", DosOpenMode::kBinary);
  EXPECT_EQ(again, a);
  // Handle b stays open on the same file. Reading 'b' here shows that the reused number stands for
  // the new file, from its start, and not for A.MAG.
  char byte = 0;
  EXPECT_EQ(dos().Read(again, &byte, 1).count, 1);
  EXPECT_EQ(byte, 'b');
}

TEST_F(DosTest, TracesEveryOpen) {
  dos_test::TraceLines trace(pc.machine());
  Write("画像.mag");
  // The path goes in as Shift-JIS and is expected in the trace as UTF-8, with its backslash
  // doubled as JSON writes it.
  const std::string found = "D:\\" + ToSjis("画像.MAG");
  dos().Open(found.c_str(), DosOpenMode::kBinary);
  dos().Open("D:\\NONE.DOC", DosOpenMode::kText);
  const std::vector<std::string> lines = trace.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(R"("ev":"open","path":"D:\\画像.MAG","mode":"rb","ok":true)"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(R"("ev":"open","path":"D:\\NONE.DOC","mode":"rt","ok":false)"), std::string::npos)
      << lines[1];
}

TEST_F(DosTest, RemembersTheLastFileOpenedInEachMode) {
  Write("A.MAG");
  Write("B.MAG");
  Write("A.DOC");
  EXPECT_EQ(dos().LastOpened(DosOpenMode::kBinary), "");
  dos().Open("D:\\A.MAG", DosOpenMode::kBinary);
  dos().Open("D:\\A.DOC", DosOpenMode::kText);
  EXPECT_EQ(dos().LastOpened(DosOpenMode::kBinary), "D:\\A.MAG");
  // The path is remembered as the caller spelled it, so the lower case is expected back. The
  // text-mode open before it left the binary entry alone.
  dos().Open("d:\\b.mag", DosOpenMode::kBinary);
  dos().Open("D:\\NONE.MAG", DosOpenMode::kBinary);  // fails: the last success stays
  EXPECT_EQ(dos().LastOpened(DosOpenMode::kBinary), "d:\\b.mag");
  EXPECT_EQ(dos().LastOpened(DosOpenMode::kText), "D:\\A.DOC");
}

// A file that begins as a MAG file and has no 1Ah within 64 KiB of its
// start ends there, on the host's disk as in an archive; every other file
// reads whole. Each file is read as the loader reads a comment, a byte at a
// time at first, then in blocks.
TEST_F(DosTest, AMagCommentEndsWithin64KiBOnEveryVolume) {
  // 65536 bytes, at offsets 0 to 65535: a 1Ah at kBound - 1 is still found, one at kBound comes a
  // byte too late.
  constexpr size_t kBound = 64 << 10;
  // Fills up with 'A' after the start, then puts 1Ah at offset commentEnd if one is given. The
  // size must not be below the length of the start, or the unsigned subtraction wraps.
  const auto file = [](std::string start, size_t size, size_t commentEnd = std::string::npos) {
    std::string bytes = start + std::string(size - start.size(), 'A');
    if (commentEnd != std::string::npos) bytes[commentEnd] = '\x1A';
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    size_t read;  // how many of the bytes DOS delivers
  } cases[] = {
      {"a comment ended early", file("MAKI02  ", 200000, 20), 200000},
      {"no end to the comment", file("MAKI02  ", 200000), kBound},
      {"the end on the bound's last byte", file("MAKI02  ", 200000, kBound - 1), 200000},
      {"the end just past the bound", file("MAKI02  ", 200000, kBound), kBound},
      {"an older MAKI01 picture", file("MAKI01A ", 100000), kBound},
      {"a comment shorter than the bound, unended", file("MAKI02  ", 1000), 1000},
      {"a file of no picture", file("PK", 200000), 200000},
      {"the signature further in", file("xMAKI02 ", 200000), 200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("A.MAG", c.bytes);
    const std::vector<uint8_t> data(c.bytes.begin(), c.bytes.end());
    // The stream is a temporary, closed at the end of this statement, so the archive is complete
    // on disk before it is mapped as E:.
    std::ofstream(HostPathOf("a.zip"), std::ios::binary) << [&] {
      const std::vector<uint8_t> zip = zip_writer::Zip({{"A.MAG", data, true}});
      return std::string(zip.begin(), zip.end());
    }();
    ASSERT_TRUE(dos().MapDrive('E', HostPathOf("a.zip")));
    for (const char* path : {"D:\\A.MAG", "E:\\A.MAG"}) {
      const int handle = dos().Open(path, DosOpenMode::kBinary);
      ASSERT_GE(handle, 0) << path;
      std::string read;
      char byte = 0;
      while (read.size() < 100 && dos().Read(handle, &byte, 1).count == 1) read += byte;
      std::vector<char> block(65535);
      // The first 100 bytes came singly, so a file cut at the bound leaves 65436 for one block,
      // while a whole 200000-byte file takes four. A read error also ends the loop if its count is
      // 0, and then shows as a wrong size.
      for (uint16_t got; (got = dos().Read(handle, block.data(), 65535).count) > 0;) read.append(block.data(), got);
      dos().Close(handle);
      EXPECT_EQ(read.size(), c.read) << path;
      // Compared inside EXPECT_TRUE so that a failure does not print up to 200000 bytes twice.
      EXPECT_TRUE(read == c.bytes.substr(0, c.read)) << path << ": the bytes as the file holds them";
    }
  }
}

}  // namespace
