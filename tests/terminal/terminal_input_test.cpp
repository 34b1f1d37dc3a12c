/*
 * Checks how terminal bytes become PC-98 keys, Ctrl-C and Ctrl-Z, comparing the decoder's output
 * as short text. The table tests give each row a decoder of its own, feed it the bytes in one
 * piece and then expire what it still holds. The other tests keep one decoder through several
 * feeds, because what it holds between reads is the thing under test. The charset decides how
 * bytes from 80h up are grouped into characters, so the same bytes can be a key in one charset and
 * none in another.
 */
#include "terminal_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace host::terminal {
namespace {

// The inputs as text: "c=HH,k=HH" a key, "INT" Ctrl-C, "STOP" Ctrl-Z,
// blank-separated.
std::string Describe(const std::vector<TerminalInput>& inputs) {
  std::string text;
  for (const TerminalInput& input : inputs) {
    // The blank goes before every input but the first, so an empty list gives "", which is what
    // rows expecting no key compare with.
    if (!text.empty()) text += ' ';
    if (input.kind != TerminalInput::Kind::kKey) {
      text += input.kind == TerminalInput::Kind::kInterrupt ? "INT" : "STOP";
      continue;
    }
    // Two-digit values need 9 characters and the terminator, as in "c=0D,k=1C"; snprintf would cut
    // anything longer than the buffer.
    char pair[16];
    std::snprintf(pair, sizeof pair, "c=%02X,k=%02X", input.key.character, input.key.code);
    text += pair;
  }
  return text;
}

// Feed alone can't settle a lone ESC, which may still begin a sequence, so Expire stands in for
// the silence after it. For "\x1b" Feed yields nothing and Expire yields c=1B,k=00; for "\x1b[1;"
// neither yields a key. The expired inputs are appended last, which keeps the order in which the
// keys were typed.
std::string Decode(std::string_view bytes, TerminalCharset charset = TerminalCharset::kUtf8) {
  InputDecoder decoder(charset);
  std::vector<TerminalInput> inputs = decoder.Feed(bytes);
  const std::vector<TerminalInput> expired = decoder.Expire();
  inputs.insert(inputs.end(), expired.begin(), expired.end());
  return Describe(inputs);
}

TEST(TerminalInput, DecodesBytesAndEscapeSequencesToPc98Keys) {
  struct Row {
    const char* what;
    std::string bytes;
    std::string want;
  };
  // Keys with a character carry it in c; arrows, editing and function keys have c=00 and are told
  // apart by k alone. Modifiers are dropped: Ctrl+Up gives the same k=3A as Up. Replies to
  // terminal queries must give no key, and must end exactly where they end, so that a q typed
  // after one still arrives.
  const Row rows[] = {
      {"Return (CR)", "\r", "c=0D,k=1C"},
      {"Return (LF)", "\n", "c=0D,k=1C"},
      {"space", " ", "c=20,k=34"},
      {"DEL byte is Backspace", "\x7f", "c=08,k=0E"},
      {"BS byte is Backspace", "\x08", "c=08,k=0E"},
      {"Tab", "\t", "c=09,k=0F"},
      {"slash", "/", "c=2F,k=32"},
      {"digits", "28", "c=32,k=02 c=38,k=08"},
      {"a letter", "q", "c=71,k=10"},
      {"yen sign in UTF-8", "\xC2\xA5", "c=5C,k=0D"},
      {"a character no key has", "\xE3\x81\x82", ""},
      {"Ctrl-C", "\x03", "INT"},
      {"Ctrl-Z", "\x1a", "STOP"},
      {"Ctrl-A", "\x01", "c=01,k=1D"},
      {"lone ESC once nothing follows", "\x1b", "c=1B,k=00"},
      {"two ESCs", "\x1b\x1b", "c=1B,k=00 c=1B,k=00"},
      {"ESC then a key", "\x1bq", "c=1B,k=00 c=71,k=10"},
      {"Up", "\x1b[A", "c=00,k=3A"},
      {"Down", "\x1b[B", "c=00,k=3D"},
      {"Right", "\x1b[C", "c=00,k=3C"},
      {"Left", "\x1b[D", "c=00,k=3B"},
      {"Up in cursor-key mode", "\x1bOA", "c=00,k=3A"},
      {"Ctrl+Up", "\x1b[1;5A", "c=00,k=3A"},
      {"Home", "\x1b[H", "c=00,k=3E"},
      {"Home VT220", "\x1b[1~", "c=00,k=3E"},
      {"Home rxvt", "\x1b[7~", "c=00,k=3E"},
      {"Home SS3", "\x1bOH", "c=00,k=3E"},
      {"End is HELP", "\x1b[F", "c=00,k=3F"},
      {"End VT220", "\x1b[4~", "c=00,k=3F"},
      {"Insert", "\x1b[2~", "c=00,k=38"},
      {"Delete", "\x1b[3~", "c=00,k=39"},
      {"PageUp is ROLL DOWN", "\x1b[5~", "c=00,k=37"},
      {"PageDown is ROLL UP", "\x1b[6~", "c=00,k=36"},
      {"Shift+PageDown", "\x1b[6;2~", "c=00,k=36"},
      {"F1 SS3", "\x1bOP", "c=00,k=62"},
      {"F4 SS3", "\x1bOS", "c=00,k=65"},
      {"F1 VT220", "\x1b[11~", "c=00,k=62"},
      {"F5", "\x1b[15~", "c=00,k=66"},
      {"F6", "\x1b[17~", "c=00,k=67"},
      {"F10", "\x1b[21~", "c=00,k=6B"},
      {"F1 Linux console", "\x1b[[A", "c=00,k=62"},
      {"F12 has no PC-98 key", "\x1b[24~", ""},
      {"keypad 8 in application mode", "\x1bOx", "c=38,k=43"},
      {"keypad 2 in application mode", "\x1bOr", "c=32,k=4B"},
      {"keypad 0", "\x1bOp", "c=30,k=4E"},
      {"keypad point", "\x1bOn", "c=2E,k=50"},
      {"keypad plus", "\x1bOk", "c=2B,k=49"},
      {"Ctrl+keypad plus", "\x1bO5k", "c=2B,k=49"},
      {"Shift+F1 SS3 with a modifier", "\x1bO2P", "c=00,k=62"},
      {"keypad Enter", "\x1bOM", "c=0D,k=1C"},
      {"Shift+Tab", "\x1b[Z", "c=09,k=0F"},
      {"device attributes reply is no key", "\x1b[?62;4c", ""},
      {"cell size reply is no key", "\x1b[6;16;8t", ""},
      {"cursor report is no key", "\x1b[12;40R", ""},
      {"kitty reply is no key", "\x1b_Gi=31;OK\x1b\\", ""},
      {"a key after a reply", "\x1b[?1;2cq", "c=71,k=10"},
      {"an unfinished sequence is dropped", "\x1b[1;", ""},
  };
  for (const Row& row : rows) {
    const std::string have = Decode(row.bytes);
    EXPECT_EQ(have, row.want) << row.what << ": have \"" << have << "\", want \"" << row.want << "\"";
  }
}

TEST(TerminalInput, SequencesSplitAcrossReadsAreHeldUntilComplete) {
  InputDecoder decoder;
  EXPECT_EQ(Describe(decoder.Feed("\x1b")), "");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(Describe(decoder.Feed("[")), "");
  EXPECT_EQ(Describe(decoder.Feed("6")), "");
  // The ~ completes ESC [ 6, held from three reads, and the x behind it in the same read is a key
  // of its own.
  EXPECT_EQ(Describe(decoder.Feed("~x")), "c=00,k=36 c=78,k=2A");
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Describe(decoder.Feed("\x1bO5")), "");
  EXPECT_EQ(Describe(decoder.Feed("k")), "c=2B,k=49");
  // A UTF-8 character split in two.
  EXPECT_EQ(Describe(decoder.Feed("\xC2")), "");
  // C2 gives the high bits and A5 the low six: 2 * 64 + 25h = A5h, the yen sign.
  EXPECT_EQ(Describe(decoder.Feed("\xA5")), "c=5C,k=0D");
}

TEST(TerminalInput, EndlessSequenceIsDroppedNotHeldForever) {
  InputDecoder decoder;
  decoder.Feed("\x1b[" + std::string(200, '1'));
  // Were the sequence still held, the q fed next would be taken as its final byte and be lost as a
  // key.
  EXPECT_FALSE(decoder.Waiting());
  EXPECT_EQ(Describe(decoder.Feed("q")), "c=71,k=10");
}

// The keys of a terminal's charset: ASCII and the yen sign are the PC-98's
// keys; kana and kanji are on none, and a byte sequence that is no
// character of the charset is no key and takes none of the keys after it.
TEST(TerminalInput, CharactersAreReadInTheTerminalsCharset) {
  struct Row {
    const char* what;
    TerminalCharset charset;
    std::string bytes;
    std::string want;
  };
  // The q after a character shows where decoding resumes: it must come out once, neither swallowed
  // as a trail byte nor doubled. It also ends the hex escape before it, which a letter from a to f
  // would extend. The overlong row, E0 81 81, would work out to 41h, an A, if its length were not
  // checked.
  const Row rows[] = {
      {"an overlong A in UTF-8", TerminalCharset::kUtf8, "\xE0\x81\x81", ""},
      {"a UTF-8 character broken off by a key", TerminalCharset::kUtf8, "\xE3\x81q", "c=71,k=10"},
      {"an 8-bit Meta key in UTF-8", TerminalCharset::kUtf8, "\xF1qq", "c=71,k=10 c=71,k=10"},
      {"a lead byte before an arrow", TerminalCharset::kUtf8, "\xC2\x1b[A", "c=00,k=3A"},
      {"a letter in EUC-JP", TerminalCharset::kEucJp, "q", "c=71,k=10"},
      {"hiragana in EUC-JP", TerminalCharset::kEucJp, "\xA4\xA2q", "c=71,k=10"},
      {"half-width katakana in EUC-JP", TerminalCharset::kEucJp, "\x8E\xB1q", "c=71,k=10"},
      {"JIS X 0212 in EUC-JP", TerminalCharset::kEucJp, "\x8F\xB0\xA1q", "c=71,k=10"},
      // C2 A5, the yen sign's bytes in UTF-8.
      {"促 in EUC-JP is no yen key", TerminalCharset::kEucJp, "\xC2\xA5", ""},
      {"ﾂ･ in Shift-JIS is no yen key", TerminalCharset::kShiftJis, "\xC2\xA5", ""},
      {"a broken EUC-JP pair", TerminalCharset::kEucJp, "\xA4q", "c=71,k=10"},
      {"hiragana in Shift-JIS", TerminalCharset::kShiftJis, "\x82\xA0q", "c=71,k=10"},
      {"a trail byte 5Ch in Shift-JIS is no yen key", TerminalCharset::kShiftJis, "\x81\x5Cq", "c=71,k=10"},
      {"half-width katakana in Shift-JIS", TerminalCharset::kShiftJis, "\xB1q", "c=71,k=10"},
      {"the yen key of a Shift-JIS keyboard", TerminalCharset::kShiftJis, "\\", "c=5C,k=0D"},
      {"a Shift-JIS lead byte before an arrow", TerminalCharset::kShiftJis, "\x82\x1b[A", "c=00,k=3A"},
      {"a Latin-1 letter in ASCII", TerminalCharset::kAscii, "\xE9q", "c=71,k=10"},
      {"an 8-bit Meta key in ASCII", TerminalCharset::kAscii, "\xF1q", "c=71,k=10"},
  };
  for (const Row& row : rows) {
    const std::string have = Decode(row.bytes, row.charset);
    EXPECT_EQ(have, row.want) << row.what << ": have \"" << have << "\", want \"" << row.want << "\"";
  }
}

TEST(TerminalInput, ACharacterSplitAcrossReadsWaitsInItsCharset) {
  InputDecoder decoder(TerminalCharset::kEucJp);
  // 8F opens a three-byte character, so two bytes are not enough and the decoder has to wait for
  // A1.
  EXPECT_EQ(Describe(decoder.Feed("\x8F\xB0")), "");
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(Describe(decoder.Feed("\xA1q")), "c=71,k=10");
  // The charset changes while nothing is held, as the q before it came out. From here 82 is a lead
  // byte that waits for A0; the pair is a kana on no key, and only the backslash after it gives
  // one.
  decoder.Reads(TerminalCharset::kShiftJis);
  EXPECT_EQ(Describe(decoder.Feed("\x82")), "");
  EXPECT_EQ(Describe(decoder.Feed("\xA0\\")), "c=5C,k=0D");
  EXPECT_FALSE(decoder.Waiting());
}

}  // namespace
}  // namespace host::terminal
