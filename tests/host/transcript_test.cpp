#include "transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The whole stream through one filter, in the pieces given, then its end.
std::string Filter(const std::vector<std::string>& pieces) {
  host::TranscriptFilter filter;
  std::string out;
  for (const std::string& piece : pieces) out += filter.Feed(piece);
  return out + filter.Finish();
}

struct Case {
  std::vector<std::string> dosBytes;
  std::string want;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string input;
    for (const std::string& piece : c.dosBytes) input += piece + "|";
    EXPECT_EQ(Filter(c.dosBytes), c.want) << "input (pieces split by |): " << input;
  }
}

TEST(Transcript, ConvertsShiftJisAndLineEnds) {
  Check({
      {{"TEST.MAG\r\n"}, "TEST.MAG\n"},
      {{"\x8a\xbf\x8e\x9a\r\n"}, "漢字\n"},                 // 漢字
      {{"\xb1\xb2\xb3"}, "ｱｲｳ"},                            // half-width katakana
      {{"\x83\x65\x83\x58\x83\x67\x81\x40!"}, "テスト　!"},  // テスト and the ideographic space
      {{"a\tb\n"}, "a\tb\n"},                               // TAB and a bare LF stay
      {{"\x87\x40"}, "①"},                                  // NEC row 13
  });
}

TEST(Transcript, PiecesSplitAnywhereGiveTheSameText) {
  Check({
      {{"\x8a", "\xbf"}, "漢"},                 // a double-byte character across two writes
      {{"line\r", "\nnext"}, "line\nnext"},     // CR LF across two writes
      {{"\x1b", "[>1h", "ok"}, "ok"},           // an escape sequence across writes
      {{"\x1b[", "0;3", "3m", "x"}, "x"},
  });
}

TEST(Transcript, RemovesTheConsolesEscapeSequences) {
  Check({
      {{"\x1b[>1hA\x1b[>5l"}, "A"},
      {{"\x1b[2J\x1b[0;33mB\x1b[m"}, "B"},
      {{"\x1b[10;20HC\x1b[K"}, "C"},
      {{"\x1b*D"}, "D"},
      {{"\x1b[sE\x1b[u"}, "E"},
      {{"\x1b=%0" "F"}, "F"},                            // ESC = row column
      {{"\x1b[" + std::string(40, '1') + "mG"}, "G"},        // long, but well formed
  });
}

TEST(Transcript, ShowsEveryOtherControlByte) {
  Check({
      // An ESC in a MAG comment that starts no sequence is shown; what
      // follows it is ordinary text.
      {{"comment \x1bQ end"}, "comment ␛Q end"},
      {{"\x07\x08\x0c\x7f"}, "␇␈␌␡"},
      {{"a\x00z"s}, "a␀z"},
      {{"a\rb"}, "a␍b"},           // a CR that is no line end
      {{"end\r"}, "end␍"},
      {{"\x1b[12\x01x"}, "␛[12␁x"},  // a sequence broken by a control byte
      {{"\x1b[3"}, "␛[3"},          // a sequence the stream ends in
      {{"\x1b"}, "␛"},
      {{"\x1b=%"}, "␛=%"},          // ESC = with its column still to come
      {{"\x1b\x1b[>1h"}, "␛"},      // the first ESC alone; the second starts a sequence
  });
}

TEST(Transcript, InvalidBytesBecomeReplacementCharacters) {
  Check({
      {{"\x81\r\n"}, "\xEF\xBF\xBD\n"},  // a lead byte cut short by the line end
      {{"\x80\xa0\xfd"}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {{"ok\x9f"}, "ok\xEF\xBF\xBD"},     // a lead byte the stream ends in
  });
}

TEST(Transcript, NothingItWritesIsAControlForATerminal) {
  // Every byte value, alone and after a lead byte: the output holds no byte
  // below 20h but LF and TAB, no DEL, and no C1 control in UTF-8 (C2 80-9F).
  std::string everything;
  for (int byte = 0; byte < 256; ++byte) everything += {static_cast<char>(byte), '\x81', static_cast<char>(byte)};
  const std::string out = Filter({everything});
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    EXPECT_FALSE((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) << "control byte " << int{c} << " at " << i;
    if (c == 0xC2 && i + 1 < out.size()) {
      const unsigned char next = static_cast<unsigned char>(out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "C1 control at " << i;
    }
  }
}

TEST(HeldOutput, KeepsOrdinaryOutputAsItCame) {
  host::HeldOutput held;
  held.Append("PIC.MAG  : 漢字\n");
  held.Append("next line\n");
  EXPECT_EQ(held.Take(), "PIC.MAG  : 漢字\nnext line\n");
  EXPECT_EQ(held.Take(), "");
}

TEST(HeldOutput, EndlessOutputKeepsItsHeadAndTailInBoundedMemory) {
  // Small limits: 8 bytes of head, 6 of tail. Cuts fall between whole
  // characters (漢 and 字 are three bytes each).
  struct Case {
    std::vector<std::string> writes;
    std::string want;
  };
  const Case cases[] = {
      {{"12345678"}, "12345678"},
      {{"1234567", "漢字", "abc"}, "1234567漢字abc"},  // within both limits: all kept
      {{"abcdefg漢", std::string(30, 'x'), "tail"}, "abcdefg\n[... 27 bytes of output left out ...]\nxxxxxxtail"},
      {{"line\n", std::string(40, '-'), "字字字字"}, "line\n---\n[... 43 bytes of output left out ...]\n字字"},
  };
  for (const Case& c : cases) {
    host::HeldOutput held(8, 6);
    for (const std::string& write : c.writes) held.Append(write);
    EXPECT_LE(held.HeldBytes(), 8u + 2 * 6 + 3);
    EXPECT_EQ(held.Take(), c.want);
  }
  // However long the output, what is held stays within the limits.
  host::HeldOutput held;
  const std::string megabyte(1 << 20, 'z');
  for (int i = 0; i < 64; ++i) held.Append(megabyte);
  EXPECT_LE(held.HeldBytes(), host::HeldOutput::kHeadLimit + 2 * host::HeldOutput::kTailLimit);
  const std::string out = held.Take();
  EXPECT_NE(out.find("bytes of output left out"), std::string::npos);
}

}  // namespace
