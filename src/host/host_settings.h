// The host's settings, read from the environment (the program reads none).
#pragma once

#include <map>
#include <string>

namespace host {

enum class DisplayChoice { kAuto, kWindow, kTerminal, kNone };
enum class ClockChoice { kDefault, kReal, kVirtual };  // default: virtual with none, else real
enum class StdoutChoice { kUtf8, kSjis };
enum class ScanlineChoice { kBlank, kDouble };
enum class AspectChoice { kSquare, kFourThree };
enum class TerminalChoice { kDetect, kKitty, kSixel, kBlocks };

struct HostSettings {
  DisplayChoice display = DisplayChoice::kAuto;
  std::string keys;          // ZEDEZO_KEYS, the key script
  bool keysSet = false;
  ClockChoice clock = ClockChoice::kDefault;
  std::string snapshotDirectory;  // ZEDEZO_SNAPSHOT, empty when unset
  std::string tracePath;          // ZEDEZO_TRACE
  StdoutChoice stdoutMode = StdoutChoice::kUtf8;
  bool residentPalette = false;   // ZEDEZO_RESIDENT_PALETTE=1
  ScanlineChoice scanlines = ScanlineChoice::kBlank;
  int scale = 0;                  // ZEDEZO_SCALE; 0 = fit (or fill)
  bool fill = false;              // ZEDEZO_SCALE=fill: the picture fills the window at any scale
  AspectChoice aspect = AspectChoice::kSquare;
  std::map<char, std::string> drives;  // ZEDEZO_DRIVE_X
  TerminalChoice terminal = TerminalChoice::kDetect;
  double slideshowSeconds = 3;    // ZEDEZO_SLIDESHOW: shortest time a picture shows without key waits
};

// Reads the ZEDEZO_* variables; a value it does not know leaves the default
// and adds a line to *warnings.
HostSettings ReadHostSettings(std::string* warnings);

}  // namespace host
