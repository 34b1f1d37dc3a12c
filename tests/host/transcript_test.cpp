#include "transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The whole stream through one filter, in the pieces given, then its end;
// with drain, what is held is asked for after every piece, as a front-end
// that shows each write at once asks for it.
std::string Filter(const std::vector<std::string>& pieces, bool drain = false) {
  host::TranscriptFilter filter;
  std::string out;
  for (const std::string& piece : pieces) {
    filter.Feed(piece, out);
    if (drain) filter.Drain(out);
  }
  filter.Finish(out);
  return out;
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
    EXPECT_EQ(Filter(c.dosBytes, /*drain=*/true), c.want) << "drained, input (pieces split by |): " << input;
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

TEST(Transcript, ACharacterCutBetweenPiecesComesOutWhole) {
  Check({
      {{"\x82\xa0", "\x82", "\xa2", "\x82\xa4"}, "あいう"},
      {{"\x82\xa0\r", "\n\x82\xa2\r\n"}, "あ\nい\n"},  // CR LF across writes after a character
      {{"abc\x8a", "\xbf\x8e", "\x9a"}, "abc漢字"},
      {{"\xb1", "\xb2"}, "ｱｲ"},                              // half-width katakana are single bytes
      {{"\x81", "\x1b[>1h", "x"}, "\xEF\xBF\xBDx"},           // an escape sequence cuts a lead byte short
      {{"\x81", "\x07"}, "\xEF\xBF\xBD␇"},
      {{"\x82\xa0\r", "x"}, "あ␍x"},
  });
}

TEST(Transcript, InvalidPairsGiveTheSameTextHoweverTheyAreCut) {
  // A lead byte keeps the byte after it as its second byte, as the console
  // reads it; where the two form no character the lead byte is U+FFFD.
  const std::string fffd = "\xEF\xBF\xBD";
  Check({
      {{"\x85\x40"}, fffd + "@"},                      // an empty row: the second byte stays readable
      {{"\x85\x81\x40"}, fffd + fffd + "@"},            // the second byte is a lead byte: spent with it
      {{"\x85", "\x81\x40"}, fffd + fffd + "@"},
      {{"\x85\x81", "\x40"}, fffd + fffd + "@"},
      {{"\x81 x"}, fffd + " x"},                          // no second byte below 40h
      {{"\xfd\x41"}, fffd + "A"},                        // FDh-FFh lead nothing
  });
}

TEST(Transcript, EveryCutOfAStreamGivesWhatTheWholeStreamGives) {
  // Text, pairs valid and not, line ends, controls and escape sequences;
  // whole, cut once anywhere, and a byte at a time, as DOS writes a comment.
  const std::string stream =
      "PIC.MAG  : \x83\x5e\x83\x43\x83\x8b\x81\x40x0=1\r\n\x85\x81\x40\xb1\t\x1b[>1h\x88\x9f\r"
      "A\x81\r\n\x1b=%0\x8a\xbf\x07\x80\xa0\xfd\x1bQ\x82\xa0\r\n"s;
  const std::string whole = Filter({stream});
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    EXPECT_EQ(Filter({stream.substr(0, cut), stream.substr(cut)}), whole) << "cut at " << cut;
    EXPECT_EQ(Filter({stream.substr(0, cut), stream.substr(cut)}, /*drain=*/true), whole) << "drained, cut at " << cut;
  }
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  EXPECT_EQ(Filter(bytes), whole);
  EXPECT_EQ(Filter(bytes, /*drain=*/true), whole);
}

TEST(Transcript, LongTextIsConvertedInPiecesWithoutCuttingACharacter) {
  // Far more text than is gathered at once, with no control byte to end it:
  // an odd ASCII byte first, so the pairs straddle every round boundary.
  std::string stream = "x";
  std::string want = "x";
  for (int i = 0; i < 100000; ++i) {
    stream += "\x82\xa0";  // あ
    want += "あ";
  }
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  EXPECT_EQ(Filter(bytes), want);
  EXPECT_EQ(Filter({stream}), want);
  // Text held for converting comes out when it is asked for.
  host::TranscriptFilter filter;
  std::string out;
  filter.Feed("\x82\xa0\x82", out);
  filter.Drain(out);
  EXPECT_EQ(out, "あ");
  filter.Feed("\xa2", out);
  filter.Drain(out);
  EXPECT_EQ(out, "あい");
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
      {{"\x1b=\x81"}, "␛=\xEF\xBF\xBD"},  // ... and a row byte from 80h on, converted as text
      {{"\x1b=\xb1"}, "␛=ｱ"},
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
