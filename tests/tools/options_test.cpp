/*
 * Checks the command-line parser with tables of argument lists, each paired with the result or the
 * exact error message wanted. All parsing rows share one list of known options, and Summary turns
 * a parsed call into a single string so that a row can be compared at once. Numbers within a range
 * are tested separately, with no option list involved.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace magtool {
namespace {

// Each entry gives the long name, the short letter or 0 for none, and whether a value follows. One
// name, lines, is also the beginning of lines200, which the prefix rows rely on.
const std::vector<OptionSpec> kSpecs = {
    {"output", 'o', true}, {"quiet", 'q', false}, {"screen", 0, false}, {"lines", 0, true}, {"lines200", 0, false}};

// Options and operands as one string: "name=value" for each option, then
// "| operand ..." so a row reads at a glance.
std::string Summary(const ParsedOptions& parsed) {
  std::string text;
  // Options appear in the order of the container, not of the call: -qo dir gives output before
  // quiet. A flag has an empty value, so it shows as "quiet=".
  for (const auto& [name, value] : parsed.values) text += name + "=" + value + " ";
  text += "|";
  for (const std::string& operand : parsed.operands) text += " " + operand;
  return text;
}

TEST(OptionsTest, ParsesGnuForms) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  const Case cases[] = {
      {{"a.mag", "b.mag"}, "| a.mag b.mag"},
      {{"-o", "dir", "a.mag"}, "output=dir | a.mag"},
      {{"-odir", "a.mag"}, "output=dir | a.mag"},
      {{"--output", "dir", "a.mag"}, "output=dir | a.mag"},
      {{"--output=dir", "a.mag"}, "output=dir | a.mag"},
      {{"--output="}, "output= |"},
      {{"a.mag", "-q", "b.mag"}, "quiet= | a.mag b.mag"},  // options after operands
      {{"-qo", "dir"}, "output=dir quiet= |"},              // bundled flags, then a value
      {{"--out=d"}, "output=d |"},                          // a unique prefix
      {{"--lines", "blank"}, "lines=blank |"},              // exact name beats a longer one
      {{"--lines2"}, "lines200= |"},
      {{"--", "-q", "--output"}, "| -q --output"},
      {{"-"}, "| -"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, kSpecs, &parsed, &error)) << c.args[0] << ": " << error;
    EXPECT_EQ(Summary(parsed), c.want) << "have " << Summary(parsed) << ", want " << c.want;
  }
}

TEST(OptionsTest, RefusesWrongCalls) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The prefix --li fits both lines and lines200 and is exactly neither, so it is refused, whereas
  // --lines is accepted as a full name.
  const Case cases[] = {
      {{"--colour"}, "unknown option '--colour'"},
      {{"--li"}, "ambiguous option '--li'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-o"}, "option '-o' needs a value"},
      {{"--output"}, "option '--output' needs a value"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
  };
  for (const Case& c : cases) {
    ParsedOptions parsed;
    std::string error;
    EXPECT_FALSE(ParseOptions(c.args, kSpecs, &parsed, &error)) << c.args[0];
    EXPECT_EQ(error, c.want) << "have " << error << ", want " << c.want;
  }
}

TEST(OptionsTest, ParsesNumbersInRange) {
  struct Case {
    const char* text;
    bool ok;
    long value;
  };
  // Both limits belong to the range, so 639 passes and 640 does not. The whole text must be the
  // number: trailing letters and a leading blank are refused, though strtol would accept both.
  const Case cases[] = {{"0", true, 0}, {"639", true, 639}, {"640", false, 0}, {"-1", false, 0},
                        {"12x", false, 0}, {"", false, 0}, {" 5", false, 0}};
  for (const Case& c : cases) {
    long value = -99;
    EXPECT_EQ(ParseNumber(c.text, 0, 639, &value), c.ok) << "'" << c.text << "'";
    if (c.ok) {
      EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
  }
}

}  // namespace
}  // namespace magtool
