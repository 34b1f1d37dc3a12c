/*
 * Sorts the words behind a command into option values and operands, guided by the caller's table
 * of known options. ParseOptions goes through the words once and hands each option word to the
 * long or short parser, which moves the shared index on when the value is the next word. Both
 * parsers store under the full long name, so a lookup need not know how the option was spelled,
 * and a repeated option keeps its last value. The first bad word ends the parse with a reason,
 * leaving what was parsed before it in place.
 */
#include "options.h"

#include <charconv>
#include <ostream>

#include "exit_status.h"
#include "visible_text.h"

namespace magtool {

// A flag that was given yields an empty string and an option that was not given yields nullopt, so
// callers test for presence, not for text.
std::optional<std::string> ParsedOptions::Value(std::string_view longName) const {
  const auto found = values.find(longName);
  if (found == values.end()) return std::nullopt;
  return found->second;
}

namespace {

// An exact match wins; otherwise a prefix must name exactly one option, as
// getopt_long allows.
const OptionSpec* FindLong(std::string_view name, const std::vector<OptionSpec>& known, std::string* error) {
  const OptionSpec* match = nullptr;
  int prefixMatches = 0;
  for (const OptionSpec& option : known) {
    // Returned at once, even if an earlier entry matched as a prefix. The pointer leads into
    // known, which must outlive its use.
    if (option.longName == name) return &option;
    // With options "output" and "overwrite", "--out" finds the first, while "--o" fits both and is
    // refused as ambiguous.
    if (option.longName.substr(0, name.size()) == name) {
      match = &option;
      ++prefixMatches;
    }
  }
  if (prefixMatches == 1) return match;
  *error = (prefixMatches == 0 ? "unknown option '--" : "ambiguous option '--") + std::string(name) + "'";
  return nullptr;
}

const OptionSpec* FindShort(char name, const std::vector<OptionSpec>& known) {
  for (const OptionSpec& option : known) {
    // A shortName of 0 marks an option without a short form.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

// "--name", "--name=value" or "--name value"; *index moves past what it used.
bool ParseLong(const std::vector<std::string>& args, size_t* index, const std::vector<OptionSpec>& known,
               ParsedOptions* parsed, std::string* error) {
  const std::string_view word = std::string_view(args[*index]).substr(2);
  const size_t equals = word.find('=');
  // Without a '=' equals is npos and the name is the whole word. Only the first '=' splits, so
  // "--name=a=b" has the value "a=b".
  const std::string_view name = word.substr(0, equals);
  const OptionSpec* option = FindLong(name, known, error);
  if (!option) return false;
  const std::string key(option->longName);
  if (!option->takesValue) {
    // Refuses even "--name=" with nothing behind it.
    if (equals != std::string_view::npos) {
      *error = "option '--" + key + "' takes no value";
      return false;
    }
    parsed->values[key] = "";
    return true;
  }
  if (equals != std::string_view::npos) {
    parsed->values[key] = std::string(word.substr(equals + 1));
    return true;
  }
  if (*index + 1 >= args.size()) {
    *error = "option '--" + key + "' needs a value";
    return false;
  }
  // The next word is taken as it is, even if it begins with '-'. The loop in ParseOptions then
  // steps past it.
  parsed->values[key] = args[++*index];
  return true;
}

// "-abc" bundles flags; an option with a value takes the rest of the word or
// the next word.
bool ParseShort(const std::vector<std::string>& args, size_t* index, const std::vector<OptionSpec>& known,
                ParsedOptions* parsed, std::string* error) {
  const std::string& word = args[*index];
  for (size_t at = 1; at < word.size(); ++at) {
    const OptionSpec* option = FindShort(word[at], known);
    if (!option) {
      *error = std::string("unknown option '-") + word[at] + "'";
      return false;
    }
    const std::string key(option->longName);
    if (!option->takesValue) {
      parsed->values[key] = "";
      continue;
    }
    // If f is a flag and o takes a value, "-foa.png" sets f and gives o "a.png"; "-fo a.png" does
    // the same with the next word. A '=' here is part of the value.
    if (at + 1 < word.size()) {
      parsed->values[key] = word.substr(at + 1);
    } else if (*index + 1 < args.size()) {
      parsed->values[key] = args[++*index];
    } else {
      *error = std::string("option '-") + word[at] + "' needs a value";
      return false;
    }
    return true;
  }
  return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& known,
                  ParsedOptions* parsed, std::string* error) {
  bool optionsEnded = false;
  for (size_t index = 0; index < args.size(); ++index) {
    const std::string& word = args[index];
    // The length test also keeps word[1] below within the word, and makes an empty word an
    // operand.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      // A lone "-" is an operand, as GNU tools take it.
      parsed->operands.push_back(word);
    } else if (word == "--") {
      // Dropped itself; everything after it, a second "--" included, is an operand.
      optionsEnded = true;
    } else if (word[1] == '-') {
      if (!ParseLong(args, &index, known, parsed, error)) return false;
    } else if (!ParseShort(args, &index, known, parsed, error)) {
      return false;
    }
  }
  return true;
}

bool ParseNumber(std::string_view text, long low, long high, long* value) {
  long parsed = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // The whole text must be one decimal number: "12px" stops short of the end, and " 12" or "+12"
  // does not parse. A number too big for long sets problem. On failure *value keeps its old
  // content.
  if (problem != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Returns the exit status, so a caller can report and return in one statement.
int WrongCall(std::ostream& err, std::string_view command, const std::string& reason) {
  err << "mag " << command << ": " << VisibleText(reason) << "\nTry 'mag " << command << " --help'." << std::endl;
  return kExitAllFailedOrWrongCall;
}

}  // namespace magtool
