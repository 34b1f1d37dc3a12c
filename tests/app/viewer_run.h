// Runs the viewer in-process over a directory of small pictures and keeps
// what it did: the hardware trace, the text screen at every key wait, and
// the standard output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host_port.h"
#include "machine.h"
#include "mag_fixture.h"
#include "test_host.h"
#include "text_screen.h"

namespace viewer_run {

struct Key {
  uint8_t character;
  uint8_t code;
};

inline constexpr Key kReturn{0x0D, 0x1C};
inline constexpr Key kSpace{0x20, 0x34};
inline constexpr Key kTwo{'2', 0x02};
inline constexpr Key kKeypadTwo{'2', 0x4B};
inline constexpr Key kEight{'8', 0x08};
inline constexpr Key kEsc{0x1B, 0x00};
inline constexpr Key kSlash{'/', 0x32};
inline constexpr Key kIns{0x00, 0x38};
inline constexpr Key kDel{0x00, 0x39};
inline constexpr Key kHome{0x00, 0x3E};
inline constexpr Key kDown{0x00, 0x3D};
inline constexpr Key kHelp{0x00, 0x3F};
inline constexpr Key kRollUp{0x00, 0x36};
inline constexpr Key kF1{0x00, 0x62};
inline constexpr Key kLetterX{'x', 0x2A};

struct TraceEvent {
  std::string ev;
  std::string line;
  // The value of a field: a string without its quotes, or a number or
  // boolean as written; empty when the event has no such field.
  std::string Field(const std::string& name) const;
};

// The test host that also keeps the text screen each time the program waits
// for a key.
class ObservingHost : public testing_host::TestHost {
 public:
  platform::KeyPress WaitKey(platform::Machine& machine) override;
  std::vector<platform::TextScreen> screens;
};

// A fixture directory, made the current directory, with a machine on an
// observing host; Run starts the viewer on it.
class ViewerRun {
 public:
  ViewerRun();
  ~ViewerRun();

  // Writes a picture under that name (its comment names it, so the name line
  // tells the pictures apart).
  void AddPicture(const std::string& name);
  void AddFile(const std::string& name, const std::string& bytes);
  // Runs the entry function with the arguments after the program name and
  // the keys queued; gives the exit status, also when the program ended
  // through DosExit.
  int Run(const std::vector<std::string>& arguments, const std::vector<Key>& keys);

  std::vector<TraceEvent> Events() const;
  // Opens of files, "rb A.MAG" or "rt A.DOC", in order.
  std::vector<std::string> Opens() const;
  // The pictures shown: the paths of the binary opens.
  std::vector<std::string> Shown() const;

  const std::string& Output() const { return host.Output(); }

  ObservingHost host;
  std::unique_ptr<platform::Machine> machine;
  mag_fixture::FixtureDir pictures;

 private:
  mag_fixture::FixtureDir scratch_;
  std::string tracePath_;
  platform::Machine* previousMachine_ = nullptr;
  char* previousDirectory_ = nullptr;
};

// Register values, one hex digit each in the trace's order, that SetTone(t)
// gives for the fixture pictures' palette.
std::string RegistersAtTone(int tone);

// A row (0-based) of the text screen as UTF-8, trailing blanks removed.
std::string RowText(const platform::TextScreen& screen, int row);

}  // namespace viewer_run
