// DOS paths on the host file system, and find-first / find-next over a host
// directory: drives, separators, names matched through their DOS names,
// wildcards, and the order of delivery.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "dos_names.h"
#include "dos_state.h"
#include "statx_fallback.h"

namespace platform {

using dosnames::DirectoryNames;
using dosnames::HostEntry;

namespace {

constexpr uint8_t kAttributeReadOnly = 0x01;

std::vector<std::string> HostComponents(const std::string& hostPath) {
  std::vector<std::string> components;
  for (const auto& part : std::filesystem::path(hostPath)) {
    const std::string text = part.string();
    if (!text.empty() && text != "/") components.push_back(text);
  }
  return components;
}

std::vector<std::string> CurrentDirectoryComponents() {
  std::error_code error;
  return HostComponents(std::filesystem::current_path(error).string());
}

std::string JoinHost(const std::string& directory, const std::string& name) {
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool HasDrive(std::string_view dosPath) {
  return dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]));
}

// A host directory entry as find-first sees it.
struct ListedEntry {
  HostEntry entry;
  bool regular = false;  // a regular file, after following links
  uint32_t size = 0;
  bool readOnly = false;
  bool present = true;  // false when it went before it could be stat'ed
};

// The entry's own creation time: birth time where the file system keeps it,
// else the modification time.
void TakeCreationTime(const struct statx& status, HostEntry* entry) {
  const struct statx_timestamp& time = (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_mtime;
  entry->seconds = time.tv_sec;
  entry->nanoseconds = time.tv_nsec;
}

// What the entry is after following links: type, size, writability.
void TakeTarget(int directory, const char* name, const struct statx& own, ListedEntry* listed) {
  struct statx target = own;
  if (S_ISLNK(own.stx_mode) &&
      statx(directory, name, AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE | STATX_SIZE, &target) != 0) {
    return;  // a dangling link is no file
  }
  listed->regular = S_ISREG(target.stx_mode);
  listed->size = static_cast<uint32_t>(std::min<uint64_t>(target.stx_size, UINT32_MAX));
  listed->readOnly = (target.stx_mode & 0222) == 0;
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

// A path lookup per entry is most of what a search in a large directory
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
// its creation time. Entries already named in skip are left out when it is
// given; the others are stat'ed in full only when full is true.
bool ListDirectory(const std::string& hostDirectory, const DirectoryNames* skip, bool full,
                   std::vector<ListedEntry>* out) {
  DIR* directory = opendir(hostDirectory.c_str());
  if (directory == nullptr) return false;
  while (const dirent* found = readdir(directory)) {
    if (found->d_name[0] == '.') continue;
    if (skip != nullptr && skip->Knows(found->d_name)) continue;
    out->emplace_back().entry.name = found->d_name;
  }
  StatEntries(dirfd(directory), full, *out);
  closedir(directory);
  return true;
}

// The entries in creation order, ties by name: the order of delivery, and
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

}  // namespace

std::string Dos::HostLocation::Path() const {
  std::string path;
  for (const std::string& component : components) path += "/" + component;
  return path.empty() ? "/" : path;
}

void Dos::MapDrive(char letter, const std::string& hostDirectory) {
  if (!std::isalpha(static_cast<unsigned char>(letter))) return;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(hostDirectory, error).lexically_normal();
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = absolute.string();
}

// Where a DOS path starts on the host: the drive's root for "X:\...", the
// host's current directory for a relative path on C: or with no drive, the
// root of a mapped drive for "X:..." (its current directory is its root).
bool Dos::StartOf(std::string_view dosPath, HostLocation* location, std::string_view* rest) const {
  char drive = 'C';
  const bool driveGiven = HasDrive(dosPath);
  if (driveGiven) {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    dosPath.remove_prefix(2);
  }
  const auto mapped = drives_.find(drive);
  if (mapped == drives_.end()) return false;
  const bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  const bool onHostRoot = mapped->second == "/";
  if (!absolute && (onHostRoot || !driveGiven)) {
    location->components = CurrentDirectoryComponents();
    location->rootDepth = 0;
  } else {
    location->components = HostComponents(mapped->second);
    location->rootDepth = location->components.size();
  }
  *rest = dosPath;
  return true;
}

bool Dos::Walk(const std::vector<std::string>& components, HostLocation* location) {
  for (const std::string& component : components) {
    if (component == ".") continue;
    if (component == "..") {
      if (location->components.size() > location->rootDepth) location->components.pop_back();
      continue;
    }
    std::string hostName;
    if (!FindHostName(location->Path(), component, &hostName)) return false;
    location->components.push_back(std::move(hostName));
  }
  return true;
}

std::string Dos::HostPath(const char* dosPath) {
  if (dosPath == nullptr || *dosPath == '\0') return {};
  HostLocation location;
  std::string_view rest;
  if (!StartOf(dosPath, &location, &rest)) return {};
  if (!Walk(dosnames::SplitComponents(rest), &location)) return {};
  return location.Path();
}

bool Dos::ResolveDirectory(std::string_view dosDirectory, std::string* hostDirectory) {
  HostLocation location;
  std::string_view rest;
  if (!StartOf(dosDirectory, &location, &rest)) return false;
  if (!Walk(dosnames::SplitComponents(rest), &location)) return false;
  *hostDirectory = location.Path();
  return true;
}

DirectoryNames& Dos::NamesOf(const std::string& hostDirectory) {
  std::unique_ptr<DirectoryNames>& names = directories_[hostDirectory];
  if (!names) names = std::make_unique<DirectoryNames>();
  return *names;
}

bool Dos::FindHostName(const std::string& hostDirectory, const std::string& dosName, std::string* hostName) {
  const std::string wanted = dosnames::UpperCase(dosName);
  DirectoryNames& names = NamesOf(hostDirectory);
  const std::string* known = names.HostNameOf(wanted);
  if (known == nullptr) {
    // Entries created since the directory was last seen get their names now.
    std::vector<ListedEntry> added;
    if (!ListDirectory(hostDirectory, &names, false, &added)) return false;
    NameInOrder(names, InCreationOrder(added));
    known = names.HostNameOf(wanted);
    if (known == nullptr) return false;
  }
  struct stat status;
  if (fstatat(AT_FDCWD, JoinHost(hostDirectory, *known).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;  // named once, gone now
  }
  *hostName = *known;
  return true;
}

bool Dos::FindFirst(const char* pattern, uint8_t, DosFindRecord* record) {
  *record = DosFindRecord{};
  const std::string_view text(pattern);
  std::string_view directory, name = text;
  const size_t separator = dosnames::LastSeparator(text);
  if (separator != std::string_view::npos) {
    directory = text.substr(0, separator + 1);
    name = text.substr(separator + 1);
  } else if (HasDrive(text)) {
    directory = text.substr(0, 2);
    name = text.substr(2);
  }
  std::string hostDirectory;
  if (!ResolveDirectory(directory, &hostDirectory)) return false;
  std::vector<ListedEntry> listed;
  if (!ListDirectory(hostDirectory, nullptr, true, &listed)) return false;
  const std::vector<const ListedEntry*> ordered = InCreationOrder(listed);
  DirectoryNames& names = NamesOf(hostDirectory);
  NameInOrder(names, ordered);

  // The search knows ordinary files only: attribute 0 asks for nothing else.
  const dosnames::FcbName wanted = dosnames::ToFcbName(name);
  auto search = std::make_unique<Search>();
  for (const ListedEntry* item : ordered) {
    if (!item->regular) continue;
    const std::string* dosName = names.DosNameOf(item->entry.name);
    if (dosName == nullptr || !dosnames::Matches(wanted, *dosName)) continue;
    search->matches.push_back({*dosName, item->size, item->readOnly ? kAttributeReadOnly : uint8_t{0}});
  }
  if (search->matches.empty()) return false;
  // Search numbers are never reused, so a stale record cannot continue
  // another search.
  searches_.push_back(std::move(search));
  record->search = static_cast<uint32_t>(searches_.size());
  Deliver(*searches_.back(), record);
  return true;
}

bool Dos::FindNext(DosFindRecord* record) {
  if (record->search == 0 || record->search > searches_.size()) return false;
  Search* search = searches_[record->search - 1].get();
  if (search == nullptr || record->next >= search->matches.size()) return false;
  Deliver(*search, record);
  return true;
}

void Dos::Deliver(Search& search, DosFindRecord* record) {
  const Search::Match& match = search.matches[record->next++];
  record->attribute = match.attribute;
  record->size = match.size;
  std::memset(record->name, 0, sizeof(record->name));
  std::memcpy(record->name, match.name.data(), std::min(match.name.size(), sizeof(record->name) - 1));
  // A finished search lets its snapshot go.
  if (record->next == search.matches.size()) searches_[record->search - 1].reset();
}

}  // namespace platform
