#include "safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

namespace magtool {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

std::string CannotWrite(const std::string& target, int error) {
  return "cannot write " + target + ": " + SystemReason(error);
}

std::string ExistsAlready(const std::string& target) {
  return target + " exists already; -f replaces it";
}

// The partial files under way, for the signal handler: one slot an
// OutputFile, enough for the most jobs topng runs at once.
constexpr size_t kSlots = 1024;
std::array<std::atomic<const char*>, kSlots> partialFiles{};

// Counts the temporary files made, so that a batch knows which was first.
std::atomic<uint64_t> openedFiles{0};

int TakeSlot(const char* path) {
  for (size_t i = 0; i < kSlots; ++i) {
    const char* empty = nullptr;
    if (partialFiles[i].compare_exchange_strong(empty, path)) return static_cast<int>(i);
  }
  return -1;
}

void OnEndingSignal(int signal) {
  for (std::atomic<const char*>& slot : partialFiles) {
    if (const char* path = slot.load()) unlink(path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The permissions a new file gets from open(): 0666 less the umask. The
// umask can only be read by setting it, so it is read once, when the
// first output is checked, before any worker thread creates files.
mode_t NewFileMode() {
  static const mode_t mask = [] {
    const mode_t old = umask(022);
    umask(old);
    return old;
  }();
  return 0666 & ~mask;
}

std::string DirectoryOf(const std::string& target) {
  const std::string parent = std::filesystem::path(target).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Gives the temporary file the permissions the target would have had: an
// existing file's own, else those of a new file.
void SetModeForTarget(int fd, const std::string& target) {
  struct stat existing {};
  const mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
  fchmod(fd, mode);
}

// Renames without replacing: the kernel refuses when the target exists, so
// a file made by someone else since the check is kept too. File systems
// without that rename get a hard link and an unlink, which refuse the same.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from, to) != 0) return errno;
  unlink(from);
  return 0;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

bool CheckOutputTarget(const std::string& target, ExistingOutput existing, const std::vector<FileIdentity>& inputs,
                       std::string* error) {
  NewFileMode();
  if (IsStandardStream(target)) return true;
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;  // a new file, or the directory says why at Open
    *error = CannotWrite(target, errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = CannotWrite(target, EISDIR);
    return false;
  }
  for (const FileIdentity& input : inputs) {
    if (input == FileIdentity{status.st_dev, status.st_ino}) {
      *error = "the output " + target + " is one of the input files";
      return false;
    }
  }
  if (existing == ExistingOutput::kKeep) {
    *error = ExistsAlready(target);
    return false;
  }
  return true;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& target, ExistingOutput existing, std::string* error) {
  Discard();
  target_ = target;
  existing_ = existing;
  if (IsStandardStream(target)) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  const std::string directory = DirectoryOf(target);
  const std::string name = std::filesystem::path(target).filename().string();
  constexpr std::string_view kSuffix = ".partial";
  std::string pattern = directory + "/." + name + "-XXXXXX" + std::string(kSuffix);
  fd_ = mkostemps(pattern.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
  if (fd_ < 0) {
    *error = CannotWrite(target, errno);
    return false;
  }
  partial_ = std::move(pattern);
  opened_ = openedFiles++;
  slot_ = TakeSlot(partial_.c_str());
  SetModeForTarget(fd_, target);
  return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = CannotWrite(target_, written < 0 ? errno : ENOSPC);
      Discard();
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool OutputFile::Commit(std::string* error, Flush flush) {
  if (partial_.empty()) {
    fd_ = -1;  // standard output stays open for what follows
    return true;
  }
  // A file system may report a full disk only when the data goes out, so
  // the flush and the close are checked like the writes.
  int failure = flush == Flush::kSkip || fdatasync(fd_) == 0 ? 0 : errno;
  if (close(fd_) != 0 && failure == 0) failure = errno;
  fd_ = -1;
  if (failure == 0) {
    failure = existing_ == ExistingOutput::kReplace
                  ? (rename(partial_.c_str(), target_.c_str()) == 0 ? 0 : errno)
                  : RenameNoReplace(partial_.c_str(), target_.c_str());
  }
  if (failure != 0) {
    *error = failure == EEXIST ? ExistsAlready(target_) : CannotWrite(target_, failure);
    Discard();
    return false;
  }
  if (slot_ >= 0) partialFiles[slot_].store(nullptr);
  slot_ = -1;
  partial_.clear();
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0 && !partial_.empty()) close(fd_);
  fd_ = -1;
  if (!partial_.empty()) unlink(partial_.c_str());
  if (slot_ >= 0) partialFiles[slot_].store(nullptr);
  slot_ = -1;
  partial_.clear();
}

void FlushTogether(const std::vector<OutputFile*>& files, std::vector<std::string>* errors) {
  errors->assign(files.size(), std::string());
  // The files by file system. A syncfs reports the errors met since the
  // descriptor it is given was opened, so it is given the file opened
  // first, before any of the others was written.
  struct FileSystem {
    std::vector<size_t> files;
    const OutputFile* first = nullptr;
  };
  std::map<dev_t, FileSystem> fileSystems;
  for (size_t i = 0; i < files.size(); ++i) {
    const OutputFile* file = files[i];
    struct stat status {};
    if (file->partial_.empty()) continue;
    if (fstat(file->fd_, &status) != 0) {
      (*errors)[i] = CannotWrite(file->target_, errno);
      continue;
    }
    FileSystem& fileSystem = fileSystems[status.st_dev];
    fileSystem.files.push_back(i);
    if (fileSystem.first == nullptr || file->opened_ < fileSystem.first->opened_) fileSystem.first = file;
  }
  for (const auto& [device, fileSystem] : fileSystems) {
    if (fileSystem.files.size() > 1 && syncfs(fileSystem.first->fd_) == 0) continue;
    // One file alone, or a flush that failed: each file's own flush says
    // which of them met the error.
    for (size_t i : fileSystem.files) {
      if (fdatasync(files[i]->fd_) != 0) (*errors)[i] = CannotWrite(files[i]->target_, errno);
    }
  }
}

bool WriteOutputFile(const std::string& target, const std::vector<uint8_t>& bytes, ExistingOutput existing,
                     std::string* error, Flush flush) {
  OutputFile file;
  return file.Open(target, existing, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Commit(error, flush);
}

bool IsExistingFileToFillInPlace(const std::string& target) {
  struct stat status {};
  return !IsStandardStream(target) && lstat(target.c_str(), &status) == 0 && !S_ISDIR(status.st_mode) &&
         !S_ISLNK(status.st_mode);
}

bool FillInPlace(const std::string& target, const std::vector<uint8_t>& bytes, std::string* error) {
  // No O_CREAT: the file must be the one the caller made, and O_NOFOLLOW
  // keeps a link put there since from redirecting the write.
  const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *error = CannotWrite(target, errno);
    return false;
  }
  int failure = 0;
  size_t done = 0;
  while (done < bytes.size() && failure == 0) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) failure = written < 0 ? errno : ENOSPC;
    else done += static_cast<size_t>(written);
  }
  // What an older, longer thumbnail left after the new one goes; a pipe or
  // a device has no length to cut.
  struct stat status {};
  if (failure == 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) {
    failure = errno;
  }
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) *error = CannotWrite(target, failure);
  return failure == 0;
}

void RemovePartialFilesOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnEndingSignal);
}

}  // namespace magtool
