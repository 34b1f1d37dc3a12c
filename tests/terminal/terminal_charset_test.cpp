// The terminal's charset: read from the locale's codeset or name, asked of
// the terminal where the locale names none, and the viewer's output in it,
// which never holds a C1 control byte for a terminal that does not read
// UTF-8. The viewer runs on a pseudo-terminal whose other end the test
// plays: it answers the queries as the terminal would and keeps every byte.
#include "terminal_charset.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mag_fixture.h"

namespace host::terminal {
namespace {

TEST(TerminalCharset, CodesetNamesGiveTheCharset) {
  struct Row {
    const char* codeset;
    TerminalCharset want;
  };
  const Row rows[] = {
      {"UTF-8", TerminalCharset::kUtf8},         {"utf8", TerminalCharset::kUtf8},
      {"EUC-JP", TerminalCharset::kEucJp},       {"eucJP", TerminalCharset::kEucJp},
      {"ujis", TerminalCharset::kEucJp},         {"SHIFT_JIS", TerminalCharset::kShiftJis},
      {"SJIS", TerminalCharset::kShiftJis},      {"CP932", TerminalCharset::kShiftJis},
      {"ANSI_X3.4-1968", TerminalCharset::kUnnamed}, {"", TerminalCharset::kUnnamed},
      {"ISO-8859-1", TerminalCharset::kAscii},   {"KOI8-R", TerminalCharset::kAscii},
  };
  for (const Row& row : rows) EXPECT_EQ(CharsetOfCodeset(row.codeset), row.want) << row.codeset;
}

TEST(TerminalCharset, TheLocaleSaysItsCharsetInstalledOrNot) {
  struct Row {
    const char *lcAll, *lang;
    TerminalCharset want;
  };
  const Row rows[] = {
      {"C", nullptr, TerminalCharset::kUnnamed},
      {"POSIX", "ja_JP.UTF-8", TerminalCharset::kUnnamed},
      {"C.UTF-8", nullptr, TerminalCharset::kUtf8},
      {nullptr, "C.UTF-8", TerminalCharset::kUtf8},
      // Not installed on most machines: the name tells.
      {"ja_JP.eucJP", nullptr, TerminalCharset::kEucJp},
      {nullptr, "ja_JP.SJIS@modifier", TerminalCharset::kShiftJis},
      {"xx_YY.ISO-8859-15", nullptr, TerminalCharset::kAscii},
      {"xx_YY", nullptr, TerminalCharset::kUnnamed},
      {nullptr, nullptr, TerminalCharset::kUnnamed},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  const char* saved[3];
  const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::string> keep;
  for (int i = 0; i < 3; ++i) {
    const char* value = std::getenv(names[i]);
    keep.emplace_back(value != nullptr ? value : "");
    saved[i] = value != nullptr ? keep.back().c_str() : nullptr;
  }
  for (const Row& row : rows) {
    set("LC_ALL", row.lcAll);
    set("LC_CTYPE", nullptr);
    set("LANG", row.lang);
    EXPECT_EQ(LocaleCharset(), row.want) << (row.lcAll ? row.lcAll : "-") << " " << (row.lang ? row.lang : "-");
  }
  for (int i = 0; i < 3; ++i) set(names[i], saved[i] != nullptr ? keep[static_cast<size_t>(i)].c_str() : nullptr);
}

bool HoldsC1(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9F;
  });
}

TEST(TerminalCharset, OutputInTheCharsetWithAMarkForWhatItLacks) {
  struct Row {
    TerminalCharset charset;
    std::string utf8, want;
  };
  const Row rows[] = {
      // 夕暮れ: 暮 is E6 9A AE in UTF-8, whose 9Ah a Latin-1 terminal obeys.
      {TerminalCharset::kEucJp, "\x1b[1;1H夕暮れ", "\x1b[1;1H\xCD\xBC\xCA\xEB\xA4\xEC"},
      {TerminalCharset::kShiftJis, "夕暮れ", "\x97\x5B\x95\xE9\x82\xEA"},
      {TerminalCharset::kAscii, "\x1b[1;1H夕暮れ", "\x1b[1;1H??????"},
      // Half-width katakana are 8E xx in EUC-JP: a mark, one cell as they.
      {TerminalCharset::kEucJp, "ｱｲ", "??"},
      {TerminalCharset::kShiftJis, "ｱｲ", "\xB1\xB2"},
      // A box-drawing line is in JIS X 0208; the half block is not.
      {TerminalCharset::kEucJp, "─▀", "\xA8\xA1?"},
      {TerminalCharset::kAscii, "é", "?"},
      // ASCII keeps look-alikes of full-width forms and tables, as wide.
      {TerminalCharset::kAscii, "１～４　Ａ", "1 ~ 4   A "},
      {TerminalCharset::kAscii, "┌─┬│", "+-+|"},
      // A stray byte or a C1 control written in UTF-8 never goes out raw.
      {TerminalCharset::kAscii, "a\x9A" "b", "a?b"},
      {TerminalCharset::kEucJp, "\xC2\x9A", "?"},
      {TerminalCharset::kUtf8, "夕暮れ", "夕暮れ"},
  };
  for (const Row& row : rows) {
    const std::string have = EncodeForTerminal(row.charset, row.utf8);
    EXPECT_EQ(have, row.want) << row.utf8;
    if (row.charset == TerminalCharset::kEucJp || row.charset == TerminalCharset::kAscii) {
      EXPECT_FALSE(HoldsC1(have)) << row.utf8;
    }
  }
}

// The viewer on a pseudo-terminal of 80 x 25 with this locale, the test
// answering as a terminal that reads UTF-8 (utf8Terminal) or one byte a
// cell: everything the viewer wrote to it.
std::string RunOnFakeTerminal(const std::string& folder, const std::string& locale, bool utf8Terminal) {
  int master = -1;
  winsize size{};
  size.ws_row = 25, size.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const std::string viewer = std::string(ZEDEZO_BINARY_DIR) + "/zedezo";
    const std::string localeVariable = "LC_ALL=" + locale;
    // Only what the run needs: no viewer preference of the runner's.
    const char* environment[] = {"PATH=/usr/bin:/bin", "TERM=xterm", localeVariable.c_str(), "ZEDEZO_DISPLAY=terminal",
                                 "ZEDEZO_TERMINAL=blocks", "ZEDEZO_KEYS=HOME ESC ESC ESC", nullptr};
    execle(viewer.c_str(), "zedezo", "LANDSCAP.MAG", static_cast<char*>(nullptr), environment);
    _exit(127);
  }
  std::string written, unanswered;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 20000) <= 0) break;
    char bytes[4096];
    const ssize_t count = read(master, bytes, sizeof bytes);
    if (count <= 0) break;
    written.append(bytes, static_cast<size_t>(count));
    unanswered.append(bytes, static_cast<size_t>(count));
    // Cursor reports: the é of row 3 took one cell or two; any other
    // report from column 2. Then the device attributes, as in order.
    std::string answers;
    for (size_t at; (at = unanswered.find_first_of('\x1b')) != std::string::npos;) {
      const std::string_view rest = std::string_view(unanswered).substr(at);
      if (rest.size() < 4) break;
      if (rest.starts_with("\x1b[6n")) {
        const size_t probe = written.rfind("\x1b[3;1H"), width = written.rfind("\x1b[2;1H");
        const bool utf8Probe = probe != std::string::npos && (width == std::string::npos || probe > width);
        answers += utf8Probe ? (utf8Terminal ? "\x1b[3;2R" : "\x1b[3;3R") : "\x1b[2;2R";
      } else if (rest.starts_with("\x1b[c")) {
        answers += "\x1b[?62c";
      }
      unanswered.erase(0, at + 1);
    }
    if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) break;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return written;
}

class FakeTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LANDSCAP.MAG", "LANDSCAP.DOC"}) {
      std::filesystem::copy_file(std::string(ZEDEZO_SOURCE_DIR) + "/samples/" + name, dir_.path() + "/" + name);
    }
  }
  mag_fixture::FixtureDir dir_;
};

TEST_F(FakeTerminalTest, ANonUtf8LocaleGetsNoC1ByteAndReadableText) {
  struct Row {
    const char* locale;
    bool utf8Terminal;
    std::string mustHold;  // the name line's 夕暮れ, as it reaches the terminal
    bool asked;            // the é went out to ask
  };
  const Row rows[] = {
      {"ja_JP.eucJP", false, "\xCD\xBC\xCA\xEB\xA4\xEC", false},
      {"C", false, "??????", true},
      {"POSIX", true, "夕暮れ", true},
      {"C.UTF-8", false, "夕暮れ", false},
      {"xx_YY.ISO-8859-1", false, "??????", false},
  };
  for (const Row& row : rows) {
    const std::string written = RunOnFakeTerminal(dir_.path(), row.locale, row.utf8Terminal);
    EXPECT_NE(written.find(row.mustHold), std::string::npos) << row.locale;
    EXPECT_EQ(written.find("\x1b[3;1H\xC3\xA9") != std::string::npos, row.asked) << row.locale;
    if (row.mustHold != "夕暮れ") {
      EXPECT_FALSE(HoldsC1(written)) << row.locale;
    }
  }
}

}  // namespace
}  // namespace host::terminal
