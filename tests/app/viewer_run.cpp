/*
 * Drives the viewer's entry function inside the test process and turns what it did into values a
 * test can compare. A ViewerRun installs its machine as the global one, opens a trace in a scratch
 * directory and enters the picture directory, and its destruction undoes the global changes. Tests
 * add files, call Run, then read the trace through Events and its filters, or decode kept screens
 * with RowText.
 */
#include "viewer_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "entry.h"
#include "sjis.h"

namespace viewer_run {

std::string TraceEvent::Field(const std::string& name) const {
  const std::string key = "\"" + name + "\":";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  size_t begin = at + key.size();
  if (line[begin] == '"') {
    // A JSON string: the trace escapes only backslashes, quotes and control
    // characters, and the tests look at none of the latter.
    std::string value;
    for (size_t i = begin + 1; i < line.size() && line[i] != '"'; ++i) {
      // The backslash is dropped and the byte after it kept, so an escaped path separator comes
      // back as one backslash.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    return value;
  }
  const size_t end = line.find_first_of(",}", begin);
  return line.substr(begin, end - begin);
}

platform::KeyPress ObservingHost::WaitKey(platform::Machine& machine) {
  // Copied before the wait, so screens[i] is what stood on the screen when key i was asked for.
  screens.push_back(machine.text);
  return TestHost::WaitKey(machine);
}

ViewerRun::ViewerRun()
    : machine(std::make_unique<platform::Machine>(host)),
      tracePath_(scratch_.path() + "/trace.jsonl"),
      previousMachine_(platform::gMachine),
      previousDirectory_(getcwd(nullptr, 0)) {
  platform::InstallMachine(machine.get());
  machine->trace.Open(tracePath_.c_str());
  if (chdir(pictures.path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << pictures.path();
}

// The body runs before the members are destroyed, so the global machine pointer and the current
// directory have moved off them in time.
ViewerRun::~ViewerRun() {
  if (chdir(previousDirectory_) != 0) ADD_FAILURE() << "cannot go back to " << previousDirectory_;
  free(previousDirectory_);
  platform::InstallMachine(previousMachine_);
}

void ViewerRun::AddPicture(const std::string& name) {
  mag_fixture::Picture picture = mag_fixture::Gradient(32, 8);
  picture.comment = "picture " + name;
  pictures.Write(name, mag_fixture::EncodeMag(picture));
}

void ViewerRun::AddFile(const std::string& name, const std::string& bytes) {
  pictures.Write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

int ViewerRun::Run(const std::vector<std::string>& arguments, const std::vector<Key>& keys) {
  for (const Key& key : keys) host.QueueKey(key.character, key.code);
  std::vector<std::string> texts = {"ZEDEZO"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken only once texts is complete, since adding to it could move the strings.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int returned = 0;
  const int ended =
      testing_host::StatusOf([&] { returned = ViewerMain(static_cast<int>(texts.size()), argv.data()); });
  // -1 is taken as a normal return, when the function's own result counts; another value is the
  // exit status.
  return ended == -1 ? returned : ended;
}

std::vector<TraceEvent> ViewerRun::Events() const {
  // The file is read through a second stream, which cannot see events still in the trace's stdio
  // buffer.
  machine->trace.Flush();
  std::vector<TraceEvent> events;
  std::ifstream in(tracePath_);
  for (std::string line; std::getline(in, line);) {
    TraceEvent event{"", line};
    event.ev = event.Field("ev");
    events.push_back(event);
  }
  return events;
}

std::vector<std::string> ViewerRun::Opens() const {
  std::vector<std::string> opens;
  for (const TraceEvent& event : Events()) {
    if (event.ev == "open") opens.push_back(event.Field("mode") + " " + event.Field("path"));
  }
  return opens;
}

std::vector<std::string> ViewerRun::Shown() const {
  std::vector<std::string> shown;
  for (const TraceEvent& event : Events()) {
    if (event.ev == "open" && event.Field("mode") == "rb") shown.push_back(event.Field("path"));
  }
  return shown;
}

std::string RegistersAtTone(int tone) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string registers;
  // The scaled byte keeps only its upper four bits: F0h at tone 70 is 168, or A8h, which gives the
  // digit A.
  for (const uint8_t byte : mag_fixture::DistinctPalette()) registers += kHex[(byte * tone / 100) >> 4];
  return registers;
}

std::string RowText(const platform::TextScreen& screen, int row) {
  std::string bytes;
  for (int column = 0; column < pc98::kTextColumns; ++column) {
    const uint16_t word = screen.characters[platform::TextScreen::Index(column, row)];
    if (word < 0x100) {
      bytes += static_cast<char>(word);
      continue;
    }
    // A double-byte character: its JIS row in the low byte (less 20h), its
    // cell in the high byte, in both of its cells. Back to Shift-JIS.
    const int j1 = (word & 0xFF) + 0x20;
    const int j2 = word >> 8;
    // Word 3D29h, for example, has j1 = 49h and j2 = 3Dh: the first byte is 14h + 81h = 95h, and
    // the odd row makes the second 3Dh + 1Fh = 5Ch.
    int s1 = ((j1 - 0x21) >> 1) + 0x81;
    if (s1 > 0x9F) s1 += 0x40;
    int s2 = (j1 % 2 == 1) ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
    bytes += static_cast<char>(s1);
    bytes += static_cast<char>(s2);
    ++column;
  }
  // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole string is erased.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return sjis::ToUtf8(bytes);
}

}  // namespace viewer_run
