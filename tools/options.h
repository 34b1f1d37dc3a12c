// GNU-style command-line options for the mag tool's subcommands: long
// options (--name, --name=value, --name value, unique prefixes accepted),
// short options (-o value, -ovalue, bundled flags -qs), "--" ending the
// options, and operands mixed freely with options.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace magtool {

struct OptionSpec {
  std::string_view longName;  // without the leading "--"
  char shortName;             // 0 when the option has no short form
  bool takesValue;
};

struct ParsedOptions {
  std::map<std::string, std::string, std::less<>> values;  // by long name; flags hold ""
  std::vector<std::string> operands;

  bool Has(std::string_view longName) const { return values.find(longName) != values.end(); }
  std::optional<std::string> Value(std::string_view longName) const;
};

// Parses args (the words after the subcommand). On a wrong call gives false
// and a one-line reason in *error.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& known,
                  ParsedOptions* parsed, std::string* error);

// A whole decimal number in [low, high], as an option value; false otherwise.
bool ParseNumber(std::string_view text, long low, long high, long* value);

// Reports a wrong call of the subcommand on err with a pointer to its help;
// gives the exit status for it.
int WrongCall(std::ostream& err, std::string_view command, const std::string& reason);

}  // namespace magtool
