// Writing the tool's output files so that no run loses what was there. Each
// output is written to a temporary file in the target's own directory
// (".NAME-XXXXXX.partial", hidden, never a name a result has), flushed to
// the disk (a batch's files together), and renamed over the target only
// when it is whole: a run that
// fails or is killed leaves the old file as it was, or no file, and a
// failed write removes its temporary file (so does SIGINT, SIGTERM or
// SIGHUP once RemovePartialFilesOnSignals has run).
//
// Every subcommand that writes goes through here: CheckOutputTarget before
// any work, then WriteOutputFile (or an OutputFile for writes in pieces).
// "-" as the target is standard output.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace magtool {

// What to do with a file already under the output's name: keep it (and
// report it) unless the user asked with -f/--force to replace it.
enum class ExistingOutput { kKeep, kReplace };

// A file as the system knows it: the same device and inode are the same
// file, whatever name or link leads to it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path leads to (symbolic links followed), or
// nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True for "-", the name of standard input or output.
inline bool IsStandardStream(const std::string& path) { return path == "-"; }

// Whether target may be written: not a directory, not one of the inputs,
// and not an existing file unless it is to be replaced. False with the
// reason (the system's own words where it has them).
bool CheckOutputTarget(const std::string& target, ExistingOutput existing, const std::vector<FileIdentity>& inputs,
                       std::string* error);

// Whether an output goes to the disk before it takes the target's name:
// always, unless it is made again should a crash lose it (a file manager's
// thumbnail) or has been flushed already (FlushTogether).
enum class Flush { kToDisk, kSkip };

// One output file under way. Open makes the temporary file; Write appends;
// Commit flushes it and puts it under the target's name. Destroyed before
// Commit succeeded, it removes the temporary file, so the target is as it
// was.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool Open(const std::string& target, ExistingOutput existing, std::string* error);
  bool Write(const void* data, size_t size, std::string* error);
  bool Commit(std::string* error, Flush flush = Flush::kToDisk);

 private:
  friend void FlushTogether(const std::vector<OutputFile*>& files, std::vector<std::string>* errors);
  void Discard();

  std::string target_;
  std::string partial_;  // the temporary file's path; empty for standard output
  ExistingOutput existing_ = ExistingOutput::kKeep;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds partial_
  uint64_t opened_ = 0;  // the order in which the temporary files were made
};

// Flushes outputs under way to the disk at once, for their Commit with
// Flush::kSkip: a batch's files cost one flush of each file system that
// holds them (syncfs), not one each in turn. When that flush reports an
// error, each file's own flush says which file met it. errors gets one
// entry a file, empty for each that is on the disk.
void FlushTogether(const std::vector<OutputFile*>& files, std::vector<std::string>* errors);

// The whole of bytes to target through an OutputFile.
bool WriteOutputFile(const std::string& target, const std::vector<uint8_t>& bytes, ExistingOutput existing,
                     std::string* error, Flush flush = Flush::kToDisk);

// Whether target is a file there already that a caller may hold open to read
// the result through (a thumbnail service creates the output, passes its
// name and reads back through its own handle): no directory, no link.
bool IsExistingFileToFillInPlace(const std::string& target);

// The whole of bytes written into the existing file target itself, from its
// start, a regular file cut to their length: whoever holds it open sees
// them. Not whole should the write fail midway, which the caller, holding
// the file, learns from the error; for outputs that are made again.
bool FillInPlace(const std::string& target, const std::vector<uint8_t>& bytes, std::string* error);

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the partial
// files under way and then end the process as the signal would have.
void RemovePartialFilesOnSignals();

}  // namespace magtool
