// The naming rules on their own: wildcards, 8.3 names, aliases, upper-casing
// and the order of delivery.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dos_names.h"
#include "sjis.h"

namespace {

using namespace platform::dosnames;

std::string ToSjis(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(sjis::FromUtf8(utf8, &bytes)) << utf8;
  return bytes;
}

TEST(WildcardTest, FollowsTheDosRulesForNameAndExtension) {
  const struct {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"*.MAG", "A.MAG", true},
      {"*.MAG", "LONGNA~1.MAG", true},
      {"*.MAG", "A.MAK", false},
      {"*.MAG", "AMAG", false},
      {"*.mag", "PIC.MAG", true},          // case-insensitive
      {"pic.MaG", "PIC.MAG", true},
      {"*.*", "A.MAG", true},
      {"*.*", "README", true},             // "*" in the extension also matches none
      {"*", "README", true},
      {"*", "A.MAG", false},               // no dot: only names without an extension
      {"*.", "README", true},
      {"*.", "A.MAG", false},
      {"A?.MAG", "A.MAG", true},           // a trailing "?" also matches no character
      {"A?.MAG", "AB.MAG", true},
      {"A?.MAG", "ABC.MAG", false},
      {"?.MAG", "A.MAG", true},
      {"?.MAG", "AB.MAG", false},
      {"A?C.MAG", "AC.MAG", false},        // an inner "?" needs a character
      {"A*Z.MAG", "ABC.MAG", true},        // "*" ends its field: the Z is ignored
      {"*.M?", "A.MAG", false},
      {"*.M??", "A.M", true},
      {"LONGNAME1.MAG", "LONGNAME.MAG", true},  // a field is cut at 8 and 3
      {"A.MAGIC", "A.MAG", true},
      {"B*", "BETA", true},
      {"B*", "ALPHA", false},
      {"", "A.MAG", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Matches(ToFcbName(c.pattern), c.name), c.want)
        << "pattern " << c.pattern << " name " << c.name << ": have " << !c.want << ", want " << c.want;
  }
}

TEST(WildcardTest, ComparesDoubleByteCharactersWhole) {
  // 表 is 95h 5Ch and ソ is 83h 5Ch: their second bytes are "\" and must
  // neither end the name nor be upper-cased.
  const std::string name = ToSjis("表ソ.MAG");
  EXPECT_TRUE(Matches(ToFcbName(ToSjis("表*.mag")), name));
  EXPECT_TRUE(Matches(ToFcbName("??" + ToSjis("ソ") + ".MAG"), name));
  EXPECT_FALSE(Matches(ToFcbName(ToSjis("ソ*.MAG")), name));
}

TEST(UpperCaseTest, LeavesSecondBytesOfDoubleByteCharactersAlone) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"abc.mag", "ABC.MAG"},
      {"A~1.Mag", "A~1.MAG"},
      // 82h 61h is a full-width letter whose second byte is "a": it stays.
      {"\x82\x61x", "\x82\x61X"},
      {"\x95\x5c" "a", "\x95\x5c" "A"},
      {"\xb1z", "\xb1Z"},  // half-width katakana is one byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCase(c.in), c.want) << "in " << c.in;
  }
}

TEST(ShortNameTest, TellsValid83NamesFromOthers) {
  const struct {
    std::string host;
    bool valid;
    std::string want;  // the DOS name when valid
  } cases[] = {
      {"A.MAG", true, "A.MAG"},
      {"pic01.mag", true, "PIC01.MAG"},  // lower case is fine, shown upper-case
      {"README", true, "README"},
      {"ABCDEFGH.MAG", true, "ABCDEFGH.MAG"},
      {"A~1.MAG", true, "A~1.MAG"},
      {"ABCDEFGHI.MAG", false, ""},      // base too long
      {"A.JPEG", false, ""},             // extension too long
      {"A.B.MAG", false, ""},            // several dots
      {"A.", false, ""},
      {"MY PIC.MAG", false, ""},
      {"A+B.MAG", false, ""},
      {"A,B.MAG", false, ""},
      {"A;B.MAG", false, ""},
      {"A=B.MAG", false, ""},
      {"A[1].MAG", false, ""},
      {"\xed\x95\x9c.MAG", false, ""},   // Hangul: no Shift-JIS form
      {"画像.mag", true, ToSjis("画像.MAG")},
      {"画像です.mag", true, ToSjis("画像です.MAG")},  // 8 bytes in Shift-JIS
      {"画像でした.mag", false, ""},                 // 10 bytes
  };
  for (const auto& c : cases) {
    std::string dos;
    const bool valid = ShortNameOf(c.host, &dos);
    EXPECT_EQ(valid, c.valid) << c.host << ": have " << valid << ", want " << c.valid;
    if (valid && c.valid) {
      EXPECT_EQ(dos, c.want) << c.host;
    }
  }
}

TEST(AliasTest, CutsTheBaseAndKeepsThreeCharactersOfTheLastExtension) {
  const struct {
    std::string host;
    int n;
    std::string want;
  } cases[] = {
      {"longname.mag", 1, "LONGNA~1.MAG"},
      {"longname.mag", 9, "LONGNA~9.MAG"},
      {"longname.mag", 10, "LONGN~10.MAG"},
      {"longname.mag", 123456, "L~123456.MAG"},
      {"my pic.mag", 1, "MY_PIC~1.MAG"},         // forbidden characters become "_"
      {"a+b.mag", 1, "A_B~1.MAG"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},      // the last extension; base dots dropped
      {"a.b.c.mag", 1, "ABC~1.MAG"},
      {"picture.jpeg", 1, "PICTUR~1.JPE"},
      {"noextension_long", 1, "NOEXTE~1"},
      {"abc.", 1, "ABC~1"},
      {"\xed\x95\x9c\xea\xb8\x80.mag", 1, "__~1.MAG"},  // no Shift-JIS form: "_"
      // a double-byte character that would straddle the cut is left out whole
      {"aあいうえ.mag", 1, "A" + ToSjis("あい") + "~1.MAG"},
      {"あいうえお.mag", 1, ToSjis("あいう") + "~1.MAG"},
      {"pic.画像ファイル", 1, "PIC~1." + ToSjis("画")},
  };
  for (const auto& c : cases) {
    std::string have;
    ASSERT_TRUE(AliasOf(AliasPartsOf(c.host), c.n, &have)) << c.host;
    EXPECT_EQ(have, c.want) << c.host << " n " << c.n << ": have " << have << ", want " << c.want;
  }
  std::string none;
  EXPECT_FALSE(AliasOf(AliasPartsOf("longname.mag"), 1234567, &none)) << "no room left for a base character";
  EXPECT_FALSE(AliasOf(AliasPartsOf("あいうえお.mag"), 123456, &none)) << "no room for a double-byte character";
}

TEST(DirectoryNamesTest, NumbersAliasesPastCollisionsInTheOrderGiven) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 11; ++i) hosts.push_back("longname" + std::to_string(i) + ".mag");
  DirectoryNames names;
  names.Name(std::vector<std::string_view>(hosts.begin(), hosts.end()));
  const struct {
    int index;
    const char* want;
  } cases[] = {{0, "LONGNA~1.MAG"}, {8, "LONGNA~9.MAG"}, {9, "LONGN~10.MAG"}, {10, "LONGN~11.MAG"}};
  for (const auto& c : cases) {
    const std::string* have = names.DosNameOf(hosts[c.index]);
    ASSERT_NE(have, nullptr) << hosts[c.index];
    EXPECT_EQ(*have, c.want) << hosts[c.index];
    ASSERT_NE(names.HostNameOf(c.want), nullptr);
    EXPECT_EQ(*names.HostNameOf(c.want), hosts[c.index]);
  }
}

TEST(DirectoryNamesTest, RealNamesWinOverAliasesAndCaseTwinsGetAliases) {
  DirectoryNames names;
  // "longnames.mag" comes first, but a later entry really is called
  // LONGNA~1.MAG, so the alias must step past it.
  names.Name({"longnames.mag", "LONGNA~1.MAG", "a.mag", "A.MAG"});
  EXPECT_EQ(*names.DosNameOf("LONGNA~1.MAG"), "LONGNA~1.MAG");
  EXPECT_EQ(*names.DosNameOf("longnames.mag"), "LONGNA~2.MAG");
  EXPECT_EQ(*names.DosNameOf("a.mag"), "A.MAG");
  EXPECT_EQ(*names.DosNameOf("A.MAG"), "A~1.MAG");
}

TEST(DirectoryNamesTest, KeepsNamesForTheRun) {
  DirectoryNames names;
  names.Name({"longname1.mag", "longname2.mag"});
  // A later listing that no longer holds the first entry must not hand its
  // alias to the second, nor to a newcomer.
  names.Name({"longname2.mag", "longname3.mag"});
  EXPECT_EQ(*names.DosNameOf("longname2.mag"), "LONGNA~2.MAG");
  EXPECT_EQ(*names.DosNameOf("longname3.mag"), "LONGNA~3.MAG");
  EXPECT_EQ(*names.HostNameOf("LONGNA~1.MAG"), "longname1.mag");
}

TEST(CreationOrderTest, OrdersByTimeThenByName) {
  std::vector<HostEntry> entries = {
      {"c.mag", 20, 0}, {"b.mag", 10, 500}, {"z.mag", 10, 0}, {"a.mag", 10, 500}, {"y.mag", 9, 999999999},
  };
  std::sort(entries.begin(), entries.end(), CreatedBefore);
  std::vector<std::string> have;
  for (const HostEntry& entry : entries) have.push_back(entry.name);
  const std::vector<std::string> want = {"y.mag", "z.mag", "a.mag", "b.mag", "c.mag"};
  EXPECT_EQ(have, want);
}

TEST(PathSplitTest, NeverSplitsAtTheSecondByteOfADoubleByteCharacter) {
  const std::string table = ToSjis("表");  // 95h 5Ch
  const struct {
    std::string path;
    std::vector<std::string> components;
    size_t lastSeparator;
  } cases[] = {
      {"A\\B/C.MAG", {"A", "B", "C.MAG"}, 3},
      {"\\" + table + "\\X.MAG", {table, "X.MAG"}, 3},
      {table + ".MAG", {table + ".MAG"}, std::string::npos},
      {"A\\\\B\\", {"A", "B"}, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitComponents(c.path), c.components) << c.path;
    EXPECT_EQ(LastSeparator(c.path), c.lastSeparator) << c.path;
  }
}

}  // namespace
