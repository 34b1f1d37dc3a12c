#include "host_folder_volume.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "dos_names.h"
#include "statx_fallback.h"
#include "stored_tree.h"

namespace platform {

using dosnames::DirectoryNames;
using dosnames::HostEntry;

namespace {

constexpr uint8_t kAttributeReadOnly = 0x01;
constexpr uint8_t kAttributeDirectory = 0x10;

std::vector<std::string> HostComponents(const std::string& hostPath) {
  std::vector<std::string> components;
  for (const auto& part : std::filesystem::path(hostPath)) {
    const std::string text = part.string();
    if (!text.empty() && text != "/") components.push_back(text);
  }
  return components;
}

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// A host directory entry as a listing sees it.
struct ListedEntry {
  HostEntry entry;
  bool regular = false;    // a regular file, after following links
  bool directory = false;  // a directory, after following links
  uint32_t size = 0;
  bool readOnly = false;
  int64_t modified = 0;    // seconds, for the time DOS shows
  bool present = true;     // false when it went before it could be stat'ed
};

// The entry's own creation time: birth time where the file system keeps it,
// else the modification time.
void TakeCreationTime(const struct statx& status, HostEntry* entry) {
  const struct statx_timestamp& time = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime;
  entry->seconds = time.tv_sec;
  entry->nanoseconds = time.tv_nsec;
}

// What the entry is after following links: type, size, writability, time.
void TakeTarget(int directory, const char* name, const struct statx& own, ListedEntry* listed) {
  struct statx target = own;
  if (S_ISLNK(own.stx_mode) && statx(directory, name, AT_STATX_DONT_SYNC,
                                     STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, &target) != 0) {
    return;  // a dangling link is no file
  }
  listed->regular = S_ISREG(target.stx_mode);
  listed->directory = S_ISDIR(target.stx_mode);
  listed->size = static_cast<uint32_t>(std::min<uint64_t>(target.stx_size, UINT32_MAX));
  listed->readOnly = (target.stx_mode & 0222) == 0;
  listed->modified = target.stx_mtime.tv_sec;
}

// Stats one entry: its creation time and, when full, what it is.
void StatEntry(int directory, bool full, ListedEntry* listed) {
  const char* name = listed->entry.name.c_str();
  struct statx own;
  if (statx(directory, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC,
            STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &own) != 0) {
    listed->present = false;  // gone since readdir saw it
    return;
  }
  TakeCreationTime(own, &listed->entry);
  if (full) TakeTarget(directory, name, own, listed);
}

// A path lookup per entry is most of what a listing of a large directory
// costs, and the lookups are independent: a large directory's are shared
// among a few threads, each writing only its own slice of the entries.
void StatEntries(int directory, bool full, std::vector<ListedEntry>& entries) {
  constexpr size_t kEntriesPerThread = 2048;
  constexpr size_t kMostThreads = 4;
  const size_t count = entries.size();
  const size_t threads = std::clamp<size_t>(
      std::min<size_t>(count / kEntriesPerThread, std::thread::hardware_concurrency()), 1, kMostThreads);
  const auto statSlice = [&entries, directory, full](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) StatEntry(directory, full, &entries[i]);
  };
  std::vector<std::thread> helpers;
  for (size_t k = 1; k < threads; ++k) {
    const size_t from = count * k / threads, to = count * (k + 1) / threads;
    try {
      helpers.emplace_back(statSlice, from, to);
    } catch (const std::system_error&) {
      statSlice(from, to);  // no thread to be had: do the slice here
    }
  }
  statSlice(0, count / threads);
  for (std::thread& helper : helpers) helper.join();
  std::erase_if(entries, [](const ListedEntry& listed) { return !listed.present; });
}

// Reads a host directory: every entry but the hidden ones (dot files), with
// its creation time, up to the cap on entries a folder lists (*cut tells
// whether it was reached). Entries already named in skip are left out when
// it is given; the others are stat'ed in full only when full is true. A
// directory nobody may read is refused even to root, as a file is
// (OpenRegularFile).
bool ListDirectory(const std::string& hostDirectory, const DirectoryNames* skip, bool full,
                   std::vector<ListedEntry>* out, bool* cut) {
  DIR* directory = opendir(hostDirectory.c_str());
  if (directory == nullptr) return false;
  struct stat status;
  if (fstat(dirfd(directory), &status) != 0 || (status.st_mode & 0444) == 0) {
    closedir(directory);
    return false;
  }
  *cut = false;
  while (const dirent* found = readdir(directory)) {
    if (found->d_name[0] == '.') continue;
    if (out->size() >= containers::kMostArchiveMembers) {
      *cut = true;
      break;
    }
    if (skip != nullptr && skip->Knows(found->d_name)) continue;
    out->emplace_back().entry.name = found->d_name;
  }
  StatEntries(dirfd(directory), full, *out);
  closedir(directory);
  return true;
}

// The entries in creation order, ties by name: the order of a listing, and
// the order in which new names get their aliases.
std::vector<const ListedEntry*> InCreationOrder(const std::vector<ListedEntry>& listed) {
  std::vector<const ListedEntry*> ordered;
  ordered.reserve(listed.size());
  for (const ListedEntry& item : listed) ordered.push_back(&item);
  std::sort(ordered.begin(), ordered.end(), [](const ListedEntry* a, const ListedEntry* b) {
    return dosnames::CreatedBefore(a->entry, b->entry);
  });
  return ordered;
}

void NameInOrder(DirectoryNames& names, const std::vector<const ListedEntry*>& ordered) {
  std::vector<std::string_view> hostNames;
  hostNames.reserve(ordered.size());
  for (const ListedEntry* item : ordered) hostNames.push_back(item->entry.name);
  names.Name(hostNames);
}

// The local time of a host time in the form DOS keeps it: the date as
// year-since-1980 (7 bits), month, day; the time as hours, minutes,
// seconds / 2. Times before 1980 have no DOS form and show as none.
void ToDosTime(int64_t seconds, uint16_t* dosDate, uint16_t* dosTime) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm local;
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80 || local.tm_year > 80 + 127) return;
  *dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// read(2) that goes on after a signal.
class HostFile : public VolumeFile {
 public:
  explicit HostFile(int fd) : fd_(fd) {}
  ~HostFile() override { close(fd_); }
  int64_t Read(void* buffer, size_t count) override {
    ssize_t got;
    do {
      got = read(fd_, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
  }

 private:
  int fd_;
};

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

bool ModificationTime(const std::string& hostDirectory, struct timespec* time) {
  struct stat status;
  if (stat(hostDirectory.c_str(), &status) != 0) return false;
  *time = status.st_mtim;
  return true;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// One host directory as it has been seen: the DOS names given to its
// entries, and its modification time when it was last read in full, so a
// name looked up in vain (a picture's companion document that is not there)
// costs one stat while the directory stays as it was, not a new listing.
struct HostFolderVolume::Directory {
  DirectoryNames names;
  struct timespec seen {};
  // Set only when the directory's time was older than its reading by more
  // than any file system's clock step (FAT keeps two seconds): a change made
  // while it was read could otherwise leave the time as it was.
  bool seenComplete = false;
  bool cut = false;  // the last listing stopped at the cap on entries

  // Reads the directory's time before a listing that names every entry.
  void StartReading(const std::string& hostDirectory) {
    constexpr time_t kClockStepSeconds = 2;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    seenComplete = ModificationTime(hostDirectory, &seen) && seen.tv_sec + kClockStepSeconds < now.tv_sec;
  }
  bool UnchangedSinceRead(const std::string& hostDirectory) const {
    struct timespec time;
    return seenComplete && ModificationTime(hostDirectory, &time) && SameTime(time, seen);
  }
};

HostFolderVolume::HostFolderVolume(const std::string& hostRoot) {
  std::error_code error;
  root_ = std::filesystem::absolute(hostRoot, error).lexically_normal().string();
  if (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  if (root_.empty()) root_ = "/";
}

HostFolderVolume::~HostFolderVolume() = default;

// The host's root has the host's current directory as its own; any other
// folder starts at its root.
VolumePlace HostFolderVolume::CurrentDirectory() {
  if (root_ != "/") return {};
  std::error_code error;
  return HostComponents(std::filesystem::current_path(error).string());
}

std::string HostFolderVolume::HostPathOf(const VolumePlace& place) {
  std::string path = root_ == "/" ? std::string() : root_;
  for (const std::string& component : place) path += "/" + component;
  return path.empty() ? "/" : path;
}

HostFolderVolume::Directory& HostFolderVolume::DirectoryAt(const std::string& hostDirectory) {
  std::unique_ptr<Directory>& directory = directories_[hostDirectory];
  if (!directory) directory = std::make_unique<Directory>();
  return *directory;
}

bool HostFolderVolume::Find(const VolumePlace& place, const std::string& dosName, std::string* key) {
  const std::string hostDirectory = HostPathOf(place);
  Directory& directory = DirectoryAt(hostDirectory);
  const std::string* known = directory.names.HostNameOf(dosName);
  if (known == nullptr) {
    if (directory.UnchangedSinceRead(hostDirectory)) return false;
    // Entries created since the directory was last seen get their names now.
    directory.StartReading(hostDirectory);
    std::vector<ListedEntry> added;
    bool cut = false;
    if (!ListDirectory(hostDirectory, &directory.names, false, &added, &cut)) {
      directory.seenComplete = false;
      return false;
    }
    NameInOrder(directory.names, InCreationOrder(added));
    known = directory.names.HostNameOf(dosName);
    if (known == nullptr) return false;
  }
  struct stat status;
  if (fstatat(AT_FDCWD, JoinHost(hostDirectory, *known).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;  // named once, gone now
  }
  *key = *known;
  return true;
}

bool HostFolderVolume::List(const VolumePlace& place, std::vector<VolumeEntry>* entries) {
  const std::string hostDirectory = HostPathOf(place);
  Directory& directory = DirectoryAt(hostDirectory);
  directory.StartReading(hostDirectory);
  std::vector<ListedEntry> listed;
  if (!ListDirectory(hostDirectory, nullptr, true, &listed, &directory.cut)) {
    directory.seenComplete = false;
    return false;
  }
  const std::vector<const ListedEntry*> ordered = InCreationOrder(listed);
  NameInOrder(directory.names, ordered);
  for (const ListedEntry* item : ordered) {
    if (!item->regular && !item->directory) continue;
    const std::string* dosName = directory.names.DosNameOf(item->entry.name);
    if (dosName == nullptr) continue;
    VolumeEntry& entry = entries->emplace_back();
    entry.key = item->entry.name;
    entry.name = *dosName;
    entry.directory = item->directory;
    entry.attribute = static_cast<uint8_t>((item->readOnly ? kAttributeReadOnly : 0) |
                                           (item->directory ? kAttributeDirectory : 0));
    entry.size = item->directory ? 0 : item->size;
    ToDosTime(item->modified, &entry.dosDate, &entry.dosTime);
  }
  return true;
}

bool HostFolderVolume::ListedInPart(const VolumePlace& directory) { return DirectoryAt(HostPathOf(directory)).cut; }

std::unique_ptr<VolumeFile> HostFolderVolume::Open(const VolumePlace& file) {
  const int fd = OpenRegularFile(HostPathOf(file));
  if (fd < 0) return nullptr;
  return std::make_unique<HostFile>(fd);
}

}  // namespace platform
