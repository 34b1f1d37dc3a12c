/*
 * Checks host::ParseKeyScript, which turns a line of key words into key presses or into an error.
 * Both tests run a table of scripts: one compares the resulting keys as text, the other looks for
 * the offending word in the message. A script is taken whole or not at all.
 */
#include "key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::KeyPress;

// Writes keys as "0D/1C 32/02", character code before key code, so that a failure shows the full
// sequence. One entry needs at most 6 characters and the terminator, well within the buffer.
std::string Describe(const std::vector<KeyPress>& keys) {
  std::string out;
  char pair[16];
  for (const KeyPress& key : keys) {
    std::snprintf(pair, sizeof pair, "%s%02X/%02X", out.empty() ? "" : " ", key.character, key.code);
    out += pair;
  }
  return out;
}

// Capital and small letters share a key code and differ only in the character: q is 71/10 and Q is
// 51/10. Keys without a character give 00, and the c=..,k=.. form sets both bytes directly, in hex
// of either case. Spaces, tabs and newlines all separate words.
TEST(KeyScript, GivesCharacterAndKeyCodes) {
  struct Case {
    const char* script;
    const char* want;  // character/key code pairs in hex
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"RET", "0D/1C"},
      {"SPC ESC TAB BS", "20/34 1B/00 09/0F 08/0E"},
      {"INS DEL HOME HELP", "00/38 00/39 00/3E 00/3F"},
      {"ROLLUP ROLLDOWN", "00/36 00/37"},
      {"UP DOWN LEFT RIGHT", "00/3A 00/3D 00/3B 00/3C"},
      {"KP0 KP1 KP2 KP3 KP4", "30/4E 31/4A 32/4B 33/4C 34/46"},
      {"KP5 KP6 KP7 KP8 KP9", "35/47 36/48 37/42 38/43 39/44"},
      {"F1 F5 F10", "00/62 00/66 00/6B"},
      {"1 9 0", "31/01 39/09 30/0A"},
      {"q a z p", "71/10 61/1D 7A/29 70/19"},
      {"Q A Z", "51/10 41/1D 5A/29"},
      {"/ 2 8", "2F/32 32/02 38/08"},
      {"@ [ ; : ] , . _", "40/1A 5B/1B 3B/26 3A/27 5D/28 2C/30 2E/31 5F/33"},
      {"- ^ \\", "2D/0B 5E/0C 5C/0D"},
      {"c=1B,k=00", "1B/00"},
      {"c=ff,k=7E c=00,k=3A", "FF/7E 00/3A"},
      {"  RET\t2\n8  ", "0D/1C 32/02 38/08"},
  };
  for (const Case& c : cases) {
    const host::KeyScript script = host::ParseKeyScript(c.script);
    EXPECT_TRUE(script.Ok()) << "script \"" << c.script << "\": " << script.error;
    EXPECT_EQ(Describe(script.keys), c.want) << "script \"" << c.script << "\"";
  }
}

TEST(KeyScript, NamesTheWordItCannotRead) {
  struct Case {
    const char* script;
    const char* badWord;
  };
  const Case cases[] = {
      {"RET ENTER", "\"ENTER\""},
      {"ret", "\"ret\""},  // names are upper case; a lower-case name is no key
      {"F11", "\"F11\""},
      {"KP10", "\"KP10\""},
      {"c=1B", "\"c=1B\""},
      {"c=1B,k=0", "\"c=1B,k=0\""},
      {"c=GG,k=00", "\"c=GG,k=00\""},
      {"SPC \xEF\xBD\xB1", "\"\xEF\xBD\xB1\""},  // a character beyond ASCII
      {"RET \x1B[2J", "\"␛[2J\""},         // shown, not sent to the terminal
  };
  for (const Case& c : cases) {
    const host::KeyScript script = host::ParseKeyScript(c.script);
    EXPECT_FALSE(script.Ok()) << "script \"" << c.script << "\" was accepted";
    // Searches for the quoted word only, so the rest of the message can be reworded freely.
    EXPECT_NE(script.error.find(c.badWord), std::string::npos)
        << "have \"" << script.error << "\", want it to name " << c.badWord;
    // Holds even when good words come first: "RET ENTER" must not yield a lone RET.
    EXPECT_TRUE(script.keys.empty()) << "a bad script gives no keys";
  }
}

}  // namespace
