// Files opened for reading by DOS path, in binary or text mode, read by
// handle in blocks or lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dos_state.h"
#include "machine.h"
#include "mag_comment_bound.h"
#include "sjis.h"

namespace platform {

namespace {

// DOS gives handles 0 to 4 to its standard devices; files start after them.
constexpr int kFirstFileHandle = 5;
constexpr uint8_t kTextEnd = 0x1A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr int kEndOfFile = -1;
constexpr int kReadFailed = -2;

// The next byte from the host through the file's buffer: a byte, or
// kEndOfFile, or kReadFailed.
int NextRawByte(DosOpenFile& file) {
  if (file.start == file.end) {
    const int64_t got = file.source->Read(file.buffer.data(), file.buffer.size());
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

// Binary read: what the buffer holds first; then a request at least as
// large as the buffer goes straight to the volume, and a smaller one (the
// loader reads the comment a byte at a time) is served from a refilled
// buffer, so it costs one host read per buffer, not one per byte. A failed
// host read ends the request at the byte where it failed, as it would
// without the buffer.
DosReadResult ReadBinary(DosOpenFile& file, uint8_t* out, uint16_t count) {
  DosReadResult result;
  while (result.count < count) {
    const size_t wanted = count - result.count;
    if (file.start == file.end && wanted >= file.buffer.size()) {
      const int64_t got = file.source->Read(out + result.count, wanted);
      if (got < 0) result.error = true;
      if (got <= 0) break;
      result.count += static_cast<uint16_t>(got);
      continue;
    }
    if (file.start == file.end) {
      const int64_t got = file.source->Read(file.buffer.data(), file.buffer.size());
      if (got < 0) result.error = true;
      if (got <= 0) break;
      file.start = 0;
      file.end = static_cast<size_t>(got);
    }
    const size_t taken = std::min(file.end - file.start, wanted);
    std::memcpy(out + result.count, file.buffer.data() + file.start, taken);
    file.start += taken;
    result.count += static_cast<uint16_t>(taken);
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

// The open file a handle names, or null. File-local, so that Dos::Read,
// which the loader calls for every byte of a comment, takes it inline.
DosOpenFile* OpenFileOf(const std::vector<std::unique_ptr<DosOpenFile>>& files, int handle) {
  const int slot = handle - kFirstFileHandle;
  if (slot < 0 || static_cast<size_t>(slot) >= files.size()) return nullptr;
  return files[slot].get();
}

// Kept out of line, so the one-byte path of Dos::Read stays a short one.
[[gnu::noinline]] DosReadResult ReadOutsideTheBuffer(DosOpenFile& file, uint8_t* out, uint16_t count) {
  return file.mode == DosOpenMode::kBinary ? ReadBinary(file, out, count) : ReadText(file, out, count);
}

}  // namespace

int Dos::Open(const char* dosPath, DosOpenMode mode) {
  std::unique_ptr<VolumeFile> opened;
  Location location;
  if (dosPath != nullptr && *dosPath != '\0' && Resolve(dosPath, &location)) {
    opened = BoundMagComment(location.volume->Open(location.place));
  }
  int handle = -1;
  if (opened) {
    size_t slot = 0;
    while (slot < files_.size() && files_[slot]) ++slot;
    if (slot == files_.size()) files_.emplace_back();
    files_[slot] = std::make_unique<DosOpenFile>(std::move(opened), mode);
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

DosOpenFile* Dos::FileOf(int handle) { return OpenFileOf(files_, handle); }

DosReadResult Dos::Read(int handle, void* buffer, uint16_t count) {
  DosOpenFile* file = OpenFileOf(files_, handle);
  if (file == nullptr) return {true, 0};
  uint8_t* out = static_cast<uint8_t*>(buffer);
  // A one-byte binary read the buffer holds, as each byte of the comment
  // is, takes no more than the copy: the loader makes a call like it for
  // every byte of a text that may run to the end of a large file.
  if (count == 1 && file->mode == DosOpenMode::kBinary && file->start != file->end) {
    *out = file->buffer[file->start++];
    return {false, 1};
  }
  return ReadOutsideTheBuffer(*file, out, count);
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
