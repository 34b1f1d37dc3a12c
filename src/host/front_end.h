// A front-end runs the emulated machine for a person or a script: it answers
// the machine's waits, shows its state and carries the program's output.
// HostSession holds what all front-ends share: the key script, the
// transcript, the snapshots, the trace file and the machine's set-up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host_port.h"
#include "host_settings.h"
#include "locale_charset.h"
#include "machine.h"
#include "slideshow_pace.h"

namespace host {

class HostSession {
 public:
  explicit HostSession(const HostSettings& settings);
  ~HostSession();

  const HostSettings& Settings() const { return settings_; }

  // What keeps the session from running, for a message on standard error
  // and exit status 2 before the program starts: a key script it cannot
  // read, a snapshot directory or trace file it cannot create. Empty when
  // all is well. Checked after SetUpMachine.
  const std::string& Problem() const;

  // Applies the settings to a new machine: drive mappings, the resident
  // palette keeper, the trace file.
  void SetUpMachine(platform::Machine& machine);

  // The next key of ZEDEZO_KEYS, or nothing when the script has run out.
  std::optional<platform::KeyPress> NextScriptedKey();
  bool ScriptRanOut() const;

  // Called each time the program starts to wait for a key, and once at exit:
  // writes NNNN.png and NNNN.txt when ZEDEZO_SNAPSHOT is set. The first time
  // the program has left a folder's listing unread (it lists 1024 names at
  // most), says on standard error how many files match and how many it lists.
  void Snapshot(const platform::Machine& machine, double nowMs);

  // The program's standard output bytes. Held for the transcript (its head
  // and tail when it grows past a megabyte); with passThrough the
  // transcript goes to the host's standard output at once. The exact bytes
  // of ZEDEZO_STDOUT=sjis go only to a pipe or file, never to a terminal.
  void StandardOutput(std::string_view dosBytes, bool passThrough);
  // The same for a front-end whose transcript is a stream, read as it comes
  // rather than watched: it goes to standard output in large writes (line by
  // line to a terminal), and FlushTranscript writes the rest.
  void StreamStandardOutput(std::string_view dosBytes);
  // Writes what is still held of the transcript to the host's standard
  // output (UTF-8 filtered, or the exact bytes with ZEDEZO_STDOUT=sjis).
  void FlushTranscript();
  // A terminal on standard output gets the transcript in its charset, so
  // that one that does not read UTF-8 never gets the bytes 80h-9Fh it takes
  // as controls; pipes and files get the UTF-8 (or the exact bytes of
  // ZEDEZO_STDOUT=sjis). The session starts with the locale's charset, and
  // ASCII where the locale names none (C, POSIX): nothing but a front-end
  // that has taken the terminal can ask it, and says here what it learnt.
  void WriteTranscriptIn(TerminalCharset charset);

 private:
  void WriteToStandardOutput(std::string_view text) const;
  void NameUnlistedFiles(const platform::Machine& machine);

  struct Impl;
  HostSettings settings_;
  std::unique_ptr<Impl> impl_;
};

// A front-end is a HostPort with a session, and the machine it runs, given
// once the machine is made (the machine is made with its front-end). One
// that shows the screen to a person gives the slideshow's shortest time per
// picture (0: none).
class FrontEnd : public platform::HostPort {
 public:
  explicit FrontEnd(HostSession& session, double slideshowSeconds = 0)
      : session_(session), slideshow_(slideshowSeconds) {}
  HostSession& Session() { return session_; }

  // The machine this front-end runs from now on.
  void Runs(platform::Machine& machine) { machine_ = &machine; }

  // A picture (a file read in binary) opens: in a slideshow the one before
  // it first stays its time on the screen.
  void FileOpened(bool textMode) override {
    if (textMode) return;
    const double hold = slideshow_.HoldBeforePicture(Now(), Running().KeyReads());
    if (hold > 0) WaitUntil(Now() + hold);
  }

 protected:
  // The machine given to Runs.
  platform::Machine& Running() const { return *machine_; }

  // The last picture of a slideshow stays its time too; a front-end's
  // Ending calls this first.
  void HoldLastSlide(const platform::Machine& machine) {
    const double hold = LastSlideHold(machine);
    if (hold > 0) WaitUntil(Now() + hold);
  }
  // How long the last picture is still to stay, asked once at the end, for
  // a front-end that prepares the screen before it holds.
  double LastSlideHold(const platform::Machine& machine) {
    return slideshow_.HoldBeforeEnd(Now(), machine.KeyReads());
  }

  HostSession& session_;

 private:
  platform::Machine* machine_ = nullptr;
  SlideshowPace slideshow_;
};

// Picks the front-end the settings ask for (auto: a window when a display is
// reachable, else the terminal when standard output is one, else none).
std::unique_ptr<FrontEnd> ChooseFrontEnd(HostSession& session);

}  // namespace host
