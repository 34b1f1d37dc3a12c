#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "compositor.h"
#include "front_end.h"
#include "key_script.h"
#include "machine.h"
#include "png_writer.h"
#include "text_dump.h"
#include "transcript.h"

namespace host {

namespace {

// The transcript of a stream goes to standard output in writes of about
// this size.
constexpr size_t kStreamWrite = 64 << 10;

// What the terminal on standard output reads, as far as the locale tells:
// where it names no charset, ASCII, the one every terminal reads, until a
// front-end asks the terminal.
TerminalCharset CharsetOfTerminalOnStandardOutput() {
  const TerminalCharset charset = LocaleCharset();
  return charset == TerminalCharset::kUnnamed ? TerminalCharset::kAscii : charset;
}

}  // namespace

struct HostSession::Impl {
  std::string problem;
  std::deque<platform::KeyPress> keys;
  TranscriptFilter filter;
  HeldOutput heldTranscript;  // what is not yet on the host's standard output
  std::string streamed;       // the transcript of a stream, gathered into large writes
  bool stdoutIsTerminal = false;
  int snapshotsWritten = 0;
  bool snapshotFailed = false;  // said once; later snapshots fail the same way
  std::unique_ptr<Frame> frame;  // made for the first snapshot: most runs take none
  TerminalCharset charset = TerminalCharset::kUtf8;  // what standard output reads of the UTF-8 transcript
  bool unlistedNamed = false;  // the note of files the program does not list is given
};

HostSession::HostSession(const HostSettings& settings) : settings_(settings), impl_(std::make_unique<Impl>()) {
  // The exact DOS bytes would let a comment's escape sequences act on a
  // terminal (its title, its clipboard, replies typed into the shell).
  if (settings_.stdoutMode == StdoutChoice::kSjis && isatty(STDOUT_FILENO) == 1) {
    std::fputs("zedezo: ZEDEZO_STDOUT=sjis writes the exact bytes to pipes and files only; "
               "standard output is a terminal, so it gets the readable UTF-8 form\n",
               stderr);
    settings_.stdoutMode = StdoutChoice::kUtf8;
  }
  impl_->stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
  if (impl_->stdoutIsTerminal) impl_->charset = CharsetOfTerminalOnStandardOutput();
  KeyScript script = ParseKeyScript(settings.keys);
  if (!script.Ok()) {
    impl_->problem = script.error;
  } else {
    impl_->keys.assign(script.keys.begin(), script.keys.end());
  }
  if (!settings.snapshotDirectory.empty() && impl_->problem.empty()) {
    std::error_code failure;
    std::filesystem::create_directories(settings.snapshotDirectory, failure);
    if (failure || !std::filesystem::is_directory(settings.snapshotDirectory)) {
      impl_->problem = "ZEDEZO_SNAPSHOT: cannot make the directory " + settings.snapshotDirectory;
    }
  }
}

// Defined here because unique_ptr needs the complete Impl where it deletes it.
HostSession::~HostSession() = default;

const std::string& HostSession::Problem() const { return impl_->problem; }

void HostSession::SetUpMachine(platform::Machine& machine) {
  if (!impl_->problem.empty()) return;  // the run will not start
  for (const auto& [letter, hostPath] : settings_.drives) {
    std::string error;
    if (!machine.dos.MapDrive(letter, hostPath, &error)) {
      impl_->problem = std::string("ZEDEZO_DRIVE_") + letter + ": " + hostPath + ": " + error;
      return;
    }
  }
  if (settings_.residentPalette) machine.dos.InstallResidentPaletteKeeper();
  if (!settings_.tracePath.empty() && !machine.trace.Open(settings_.tracePath.c_str())) {
    impl_->problem = "ZEDEZO_TRACE: cannot create the file " + settings_.tracePath;
  }
}

std::optional<platform::KeyPress> HostSession::NextScriptedKey() {
  if (impl_->keys.empty()) return std::nullopt;
  const platform::KeyPress key = impl_->keys.front();
  impl_->keys.pop_front();
  return key;
}

// Also true when the script was empty from the start or was rejected.
bool HostSession::ScriptRanOut() const { return impl_->keys.empty(); }

void HostSession::Snapshot(const platform::Machine& machine, double nowMs) {
  NameUnlistedFiles(machine);
  if (settings_.snapshotDirectory.empty()) return;
  ++impl_->snapshotsWritten;
  char number[16];
  std::snprintf(number, sizeof number, "%04d", impl_->snapshotsWritten);
  const std::filesystem::path base = std::filesystem::path(settings_.snapshotDirectory) / number;

  if (!impl_->frame) impl_->frame = std::make_unique<Frame>();
  Composite(machine, nowMs, settings_.scanlines, *impl_->frame);
  std::string error;
  bool ok = WritePng(base.string() + ".png", impl_->frame->pixels.data(), kScreenWidth, kScreenHeight, &error);
  if (ok) {
    const std::string dump = TextDump(machine.text);
    const std::string path = base.string() + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ok = file != nullptr && std::fwrite(dump.data(), 1, dump.size(), file) == dump.size();
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (!ok) error = path + ": cannot be written";
  }
  if (!ok && !impl_->snapshotFailed) {
    impl_->snapshotFailed = true;
    std::fprintf(stderr, "zedezo: snapshot %s\n", error.c_str());
  }
}

void HostSession::NameUnlistedFiles(const platform::Machine& machine) {
  if (impl_->unlistedNamed) return;
  const platform::Dos::UnfinishedListing listing = machine.dos.LargestUnfinishedListing();
  if (listing.read == 0) return;
  impl_->unlistedNamed = true;
  std::fprintf(stderr, "zedezo: %zu files match; the program lists the first %zu\n", listing.offered, listing.read);
}

void HostSession::WriteToStandardOutput(std::string_view text) const {
  if (settings_.stdoutMode != StdoutChoice::kUtf8 || impl_->charset == TerminalCharset::kUtf8) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return;
  }
  const std::string encoded = EncodeForTerminal(impl_->charset, text);
  std::fwrite(encoded.data(), 1, encoded.size(), stdout);
}

void HostSession::WriteTranscriptIn(TerminalCharset charset) { impl_->charset = charset; }

void HostSession::StandardOutput(std::string_view dosBytes, bool passThrough) {
  std::string text;
  if (settings_.stdoutMode == StdoutChoice::kSjis) {
    text.assign(dosBytes);
  } else {
    impl_->filter.Feed(dosBytes, text);
    impl_->filter.Drain(text);
  }
  if (passThrough) {
    if (impl_->heldTranscript.HeldBytes() > 0) WriteToStandardOutput(impl_->heldTranscript.Take());
    WriteToStandardOutput(text);
  } else {
    impl_->heldTranscript.Append(text);
  }
}

void HostSession::StreamStandardOutput(std::string_view dosBytes) {
  std::string& streamed = impl_->streamed;
  if (settings_.stdoutMode == StdoutChoice::kSjis) {
    streamed.append(dosBytes);
  } else {
    impl_->filter.Feed(dosBytes, streamed);
    // A terminal shows each line as it ends, as it would by itself.
    if (impl_->stdoutIsTerminal && dosBytes.find('\n') != std::string_view::npos) {
      impl_->filter.Drain(streamed);
      WriteToStandardOutput(streamed);
      streamed.clear();
    }
  }
  if (streamed.size() >= kStreamWrite) {
    WriteToStandardOutput(streamed);
    streamed.clear();
  }
}

void HostSession::FlushTranscript() {
  WriteToStandardOutput(impl_->streamed);
  impl_->streamed.clear();
  if (settings_.stdoutMode == StdoutChoice::kUtf8) {
    std::string end;
    impl_->filter.Finish(end);
    impl_->heldTranscript.Append(end);
  }
  WriteToStandardOutput(impl_->heldTranscript.Take());
  std::fflush(stdout);
}

}  // namespace host
