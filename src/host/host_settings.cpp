/*
 * Builds the host's settings from the ZEDEZO_ environment variables. Each reader starts from the
 * default already in HostSettings and overwrites it only when its variable is set to something it
 * accepts; other values add a warning line and change nothing. A last pass over the whole
 * environment collects the drive mappings, whose names vary, and reports names that are not in the
 * list of known variables. Warnings gather in one string, which may be null when the caller wants
 * none.
 */
#include "host_settings.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace host {
namespace {

// This is also the start of kDrivePrefix, so the environment pass tests it first and then looks
// for a drive.
constexpr std::string_view kPrefix = "ZEDEZO_";
constexpr std::string_view kDrivePrefix = "ZEDEZO_DRIVE_";

void Warn(std::string* warnings, std::string_view variable, std::string_view value, std::string_view expected) {
  if (warnings == nullptr) return;
  warnings->append("zedezo: ");
  warnings->append(variable);
  warnings->append("=");
  warnings->append(value);
  warnings->append(" is not known (expected ");
  warnings->append(expected);
  warnings->append("); using the default\n");
}

// One row of a variable's accepted words and what each sets.
template <class Choice>
struct Word {
  std::string_view text;
  Choice choice;
};

// The value must equal a word exactly, case included; an empty value matches no word and is warned
// about. The expected text is written by hand, so it has to be kept in step with the table.
template <class Choice, size_t N>
void ReadChoice(const char* variable, const Word<Choice> (&words)[N], std::string_view expected, Choice& out,
                std::string* warnings) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  for (const Word<Choice>& word : words) {
    if (word.text == value) {
      out = word.choice;
      return;
    }
  }
  Warn(warnings, variable, value, expected);
}

constexpr Word<DisplayChoice> kDisplayWords[] = {
    {"auto", DisplayChoice::kAuto},
    {"window", DisplayChoice::kWindow},
    {"terminal", DisplayChoice::kTerminal},
    {"none", DisplayChoice::kNone},
};
// No word stands for kDefault: it remains only when the variable is unset or its value is unknown.
constexpr Word<ClockChoice> kClockWords[] = {{"real", ClockChoice::kReal}, {"virtual", ClockChoice::kVirtual}};
constexpr Word<StdoutChoice> kStdoutWords[] = {{"utf8", StdoutChoice::kUtf8}, {"sjis", StdoutChoice::kSjis}};
constexpr Word<ScanlineChoice> kScanlineWords[] = {{"blank", ScanlineChoice::kBlank},
                                                   {"double", ScanlineChoice::kDouble}};
constexpr Word<AspectChoice> kAspectWords[] = {{"square", AspectChoice::kSquare},
                                               {"4:3", AspectChoice::kFourThree}};
// As with the clock, kDetect has no word of its own and means that no choice was made.
constexpr Word<TerminalChoice> kTerminalWords[] = {
    {"kitty", TerminalChoice::kKitty},
    {"sixel", TerminalChoice::kSixel},
    {"blocks", TerminalChoice::kBlocks},
};

// ZEDEZO_SCALE: a whole number from 1 to 16, "fit" (0), or "fill" (0, and
// any scale between whole ones).
void ReadScale(HostSettings& settings, std::string* warnings) {
  const char* value = std::getenv("ZEDEZO_SCALE");
  if (value == nullptr) return;
  // Both words set the scale to 0, and the fill flag alone tells them apart.
  const bool fill = std::strcmp(value, "fill") == 0;
  if (fill || std::strcmp(value, "fit") == 0) {
    settings.scale = 0;
    settings.fill = fill;
    return;
  }
  char* end = nullptr;
  const long scale = std::strtol(value, &end, 10);
  // The number must use up the whole value: "2x" stops at the x and is refused, as is an empty
  // value, where end stays at the start. A plain "0" is refused too, since fit is the word for it.
  // A number too large for long comes back as its limit and fails the range test.
  if (end != value && *end == '\0' && scale >= 1 && scale <= 16) {
    settings.scale = static_cast<int>(scale);
  } else {
    Warn(warnings, "ZEDEZO_SCALE", value, "a whole number from 1 to 16, fit or fill");
  }
}

// ZEDEZO_SLIDESHOW: seconds from 0 to 3600, fractions allowed.
void ReadSlideshow(HostSettings& settings, std::string* warnings) {
  const char* value = std::getenv("ZEDEZO_SLIDESHOW");
  if (value == nullptr) return;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  // A NaN, which strtod can read, fails both comparisons and is refused; infinity fails the upper
  // one.
  if (end != value && *end == '\0' && seconds >= 0 && seconds <= 3600) {
    settings.slideshowSeconds = seconds;
  } else {
    Warn(warnings, "ZEDEZO_SLIDESHOW", value, "seconds from 0 to 3600");
  }
}

void ReadResidentPalette(HostSettings& settings, std::string* warnings) {
  const char* value = std::getenv("ZEDEZO_RESIDENT_PALETTE");
  if (value == nullptr) return;
  if (std::strcmp(value, "1") == 0) {
    settings.residentPalette = true;
  } else if (std::strcmp(value, "0") != 0 && value[0] != '\0') {
    Warn(warnings, "ZEDEZO_RESIDENT_PALETTE", value, "1");
  }
}

// The flag becomes true even for an empty value, so a variable set to nothing can be told from one
// that is unset.
void ReadString(const char* variable, std::string& out, bool* set = nullptr) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return;
  out = value;
  if (set != nullptr) *set = true;
}

// A variable read by a fixed name has to be listed here too, or the environment pass reports it as
// ignored although it took effect.
constexpr std::string_view kKnownVariables[] = {
    "ZEDEZO_DISPLAY", "ZEDEZO_KEYS",  "ZEDEZO_CLOCK", "ZEDEZO_SNAPSHOT",        "ZEDEZO_TRACE",
    "ZEDEZO_STDOUT",  "ZEDEZO_SCALE", "ZEDEZO_ASPECT", "ZEDEZO_RESIDENT_PALETTE", "ZEDEZO_SCANLINES",
    "ZEDEZO_TERMINAL", "ZEDEZO_SLIDESHOW",
};

bool IsKnownVariable(std::string_view name) {
  for (std::string_view known : kKnownVariables) {
    if (name == known) return true;
  }
  return false;
}

// Walks the environment for ZEDEZO_DRIVE_X (one letter A-Z, either case) and
// warns of ZEDEZO_ names that nothing reads, which are mostly typing slips.
void ReadDrivesAndUnknownNames(HostSettings& settings, std::string* warnings) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view line = *entry;
    // The first equals sign ends the name, so a path that contains another one stays whole.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (name.substr(0, kPrefix.size()) != kPrefix || IsKnownVariable(name)) continue;
    // Exactly one character may follow the drive prefix: ZEDEZO_DRIVE_c maps C, while
    // ZEDEZO_DRIVE_CD and ZEDEZO_DRIVE_1 go on to the warning.
    if (name.substr(0, kDrivePrefix.size()) == kDrivePrefix && name.size() == kDrivePrefix.size() + 1) {
      char letter = name.back();
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      if (letter >= 'A' && letter <= 'Z') {
        // An empty path maps nothing and gives no warning. If both cases of a letter are set, the
        // later entry in the environment wins.
        if (!value.empty()) settings.drives[letter] = std::string(value);
        continue;
      }
    }
    if (warnings != nullptr) {
      warnings->append("zedezo: ");
      warnings->append(name);
      warnings->append(" is not a setting of zedezo; ignored\n");
    }
  }
}

}  // namespace

HostSettings ReadHostSettings(std::string* warnings) {
  HostSettings settings;
  ReadChoice("ZEDEZO_DISPLAY", kDisplayWords, "auto, window, terminal or none", settings.display, warnings);
  ReadString("ZEDEZO_KEYS", settings.keys, &settings.keysSet);
  ReadChoice("ZEDEZO_CLOCK", kClockWords, "real or virtual", settings.clock, warnings);
  ReadString("ZEDEZO_SNAPSHOT", settings.snapshotDirectory);
  ReadString("ZEDEZO_TRACE", settings.tracePath);
  ReadChoice("ZEDEZO_STDOUT", kStdoutWords, "utf8 or sjis", settings.stdoutMode, warnings);
  ReadResidentPalette(settings, warnings);
  ReadChoice("ZEDEZO_SCANLINES", kScanlineWords, "blank or double", settings.scanlines, warnings);
  ReadScale(settings, warnings);
  ReadChoice("ZEDEZO_ASPECT", kAspectWords, "square or 4:3", settings.aspect, warnings);
  ReadChoice("ZEDEZO_TERMINAL", kTerminalWords, "kitty, sixel or blocks", settings.terminal, warnings);
  ReadSlideshow(settings, warnings);
  ReadDrivesAndUnknownNames(settings, warnings);
  return settings;
}

}  // namespace host
