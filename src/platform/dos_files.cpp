// Files opened for reading by DOS path, in binary or text mode, read by
// handle in blocks or lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "dos_state.h"
#include "machine.h"
#include "sjis.h"

namespace platform {

namespace {

// DOS gives handles 0 to 4 to its standard devices; files start after them.
constexpr int kFirstFileHandle = 5;
constexpr uint8_t kTextEnd = 0x1A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr int kEndOfFile = -1;
constexpr int kReadFailed = -2;

// read(2) that goes on after a signal; -1 on failure, 0 at the end.
ssize_t ReadHost(int fd, void* buffer, size_t count) {
  ssize_t got;
  do {
    got = read(fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

// Opens a host path for reading when it is a regular file that someone may
// read. The file-mode test refuses a file nobody may read even to root, so
// the viewer treats it the same whoever runs it; O_NONBLOCK keeps a FIFO
// from hanging the open before the type is known.
int OpenRegularFile(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || (status.st_mode & 0444) == 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The next byte from the host through the file's buffer: a byte, or
// kEndOfFile, or kReadFailed.
int NextRawByte(DosOpenFile& file) {
  if (file.start == file.end) {
    const ssize_t got = ReadHost(file.fd, file.buffer.data(), file.buffer.size());
    if (got < 0) return kReadFailed;
    if (got == 0) return kEndOfFile;
    file.start = 0;
    file.end = static_cast<size_t>(got);
  }
  return file.buffer[file.start++];
}

// The next byte as the open mode delivers it: text mode drops carriage
// returns and ends for good at 1Ah.
int NextByte(DosOpenFile& file) {
  if (file.mode == DosOpenMode::kBinary) return NextRawByte(file);
  for (;;) {
    if (file.textEnded) return kEndOfFile;
    const int byte = NextRawByte(file);
    if (byte == kTextEnd) {
      file.textEnded = true;
      return kEndOfFile;
    }
    if (byte != kCarriageReturn) return byte;
  }
}

// Binary read: what the buffer holds first, then straight from the host.
DosReadResult ReadBinary(DosOpenFile& file, uint8_t* out, uint16_t count) {
  DosReadResult result;
  const size_t buffered = std::min<size_t>(file.end - file.start, count);
  std::memcpy(out, file.buffer.data() + file.start, buffered);
  file.start += buffered;
  result.count = static_cast<uint16_t>(buffered);
  while (result.count < count) {
    const ssize_t got = ReadHost(file.fd, out + result.count, count - result.count);
    if (got < 0) {
      result.error = true;
      break;
    }
    if (got == 0) break;
    result.count += static_cast<uint16_t>(got);
  }
  return result;
}

DosReadResult ReadText(DosOpenFile& file, uint8_t* out, uint16_t count) {
  DosReadResult result;
  while (result.count < count) {
    const int byte = NextByte(file);
    if (byte == kReadFailed) {
      result.error = true;
      break;
    }
    if (byte == kEndOfFile) break;
    out[result.count++] = static_cast<uint8_t>(byte);
  }
  return result;
}

}  // namespace

int Dos::Open(const char* dosPath, DosOpenMode mode) {
  const std::string hostPath = HostPath(dosPath);
  const int fd = hostPath.empty() ? -1 : OpenRegularFile(hostPath);
  int handle = -1;
  if (fd >= 0) {
    size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    if (slot == files_.size()) files_.emplace_back();
    files_[slot] = std::make_unique<DosOpenFile>(fd, mode);
    handle = static_cast<int>(slot) + kFirstFileHandle;
    (mode == DosOpenMode::kText ? lastOpenedText_ : lastOpenedBinary_) = dosPath;
  }
  // The host may let time pass here (a slideshow's pace); the event then
  // carries the moment the program goes on with the file.
  if (handle >= 0) machine_.host.FileOpened(mode == DosOpenMode::kText);
  if (machine_.trace.On()) {
    machine_.trace.Emit(machine_.Now(), "open",
                        Trace::TextField("path", sjis::ToUtf8(dosPath)) +
                            Trace::TextField("mode", mode == DosOpenMode::kText ? "rt" : "rb") +
                            Trace::BoolField("ok", handle >= 0));
  }
  return handle;
}

DosOpenFile* Dos::FileOf(int handle) {
  const int slot = handle - kFirstFileHandle;
  if (slot < 0 || static_cast<size_t>(slot) >= files_.size()) return nullptr;
  return files_[slot].get();
}

DosReadResult Dos::Read(int handle, void* buffer, uint16_t count) {
  DosOpenFile* file = FileOf(handle);
  if (file == nullptr) return {true, 0};
  uint8_t* out = static_cast<uint8_t*>(buffer);
  return file->mode == DosOpenMode::kBinary ? ReadBinary(*file, out, count) : ReadText(*file, out, count);
}

char* Dos::ReadLine(int handle, char* buffer, int size) {
  DosOpenFile* file = FileOf(handle);
  if (file == nullptr || size <= 0) return nullptr;
  int length = 0;
  while (length < size - 1) {
    const int byte = NextByte(*file);
    if (byte == kReadFailed) return nullptr;
    if (byte == kEndOfFile) break;
    buffer[length++] = static_cast<char>(byte);
    if (byte == '\n') break;
  }
  if (length == 0 && size > 1) return nullptr;
  buffer[length] = '\0';
  return buffer;
}

void Dos::Close(int handle) {
  if (FileOf(handle) != nullptr) files_[handle - kFirstFileHandle].reset();
}

}  // namespace platform
