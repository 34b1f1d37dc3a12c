#include "archive_members.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "sjis.h"

namespace platform {

ArchiveIndex::ArchiveIndex() {
  StoredEntry root;
  root.directory = true;
  entries_.push_back(root);
  members_.push_back(kNoMember);
  children_.emplace_back();
}

uint32_t ArchiveIndex::Append(uint32_t parent, StoredEntry entry, int64_t member) {
  const uint32_t id = static_cast<uint32_t>(entries_.size());
  entry.id = id;
  if (entry.directory) folders_[{parent, entry.name}] = id;
  entries_.push_back(std::move(entry));
  members_.push_back(member);
  children_.emplace_back();
  children_[parent].push_back(id);
  return id;
}

uint32_t ArchiveIndex::Folder(uint32_t parent, const std::string& name) {
  const auto found = folders_.find({parent, name});
  if (found != folders_.end()) return found->second;
  StoredEntry folder;
  folder.name = name;
  folder.directory = true;
  folder.attribute = 0x10;
  return Append(parent, folder, kNoMember);
}

uint32_t ArchiveIndex::Add(const std::vector<std::string>& pathParts, StoredEntry entry, int64_t member) {
  if (pathParts.empty()) return kRoot;
  uint32_t parent = kRoot;
  for (size_t i = 0; i + 1 < pathParts.size(); ++i) parent = Folder(parent, pathParts[i]);
  entry.name = pathParts.back();
  if (entry.directory) {
    const uint32_t id = Folder(parent, entry.name);
    entries_[id].dosDate = entry.dosDate;
    entries_[id].dosTime = entry.dosTime;
    return id;
  }
  return Append(parent, std::move(entry), member);
}

void ArchiveIndex::List(uint32_t directory, std::vector<StoredEntry>* entries) const {
  entries->clear();
  for (const uint32_t id : children_[directory]) entries->push_back(entries_[id]);
}

bool ArchiveMembers::List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) {
  if (!index_.IsDirectory(directory)) {
    *error = "not a directory";
    return false;
  }
  index_.List(directory, entries);
  if (directory == ArchiveIndex::kRoot && !listingError_.empty()) *error = listingError_;
  return true;
}

std::string MemberError(const StoredEntry& entry, const std::string& reason) {
  return sjis::ToUtf8(entry.name) + ": " + reason;
}

int64_t ArchiveMembers::ReadChecked(uint32_t file, void* buffer, size_t count, std::string* error) {
  std::string reason;
  const int64_t got = ReadMember(buffer, count, &reason);
  if (got < 0) {
    *error = MemberError(index_.Entry(file), reason);
  } else if (got == 0 && count > 0) {
    *error = MemberError(index_.Entry(file), "the data ends before the stored size");
    return -1;
  }
  return got;
}

bool ArchiveMembers::LoadWhole(uint32_t file, std::string* error) {
  wholeFile_ = ArchiveIndex::kRoot;
  streamFile_ = ArchiveIndex::kRoot;
  std::string reason;
  if (!StartMember(index_.Member(file), &reason)) {
    *error = MemberError(index_.Entry(file), reason);
    return false;
  }
  whole_.resize(index_.Entry(file).size);
  for (size_t done = 0; done < whole_.size();) {
    const int64_t got = ReadChecked(file, whole_.data() + done, whole_.size() - done, error);
    if (got < 0) return false;
    done += static_cast<size_t>(got);
  }
  wholeFile_ = file;
  return true;
}

bool ArchiveMembers::StreamTo(uint32_t file, uint64_t offset, std::string* error) {
  if (streamFile_ != file || offset < streamOffset_) {
    wholeFile_ = ArchiveIndex::kRoot;
    streamFile_ = ArchiveIndex::kRoot;
    std::string reason;
    if (!StartMember(index_.Member(file), &reason)) {
      *error = MemberError(index_.Entry(file), reason);
      return false;
    }
    streamFile_ = file;
    streamOffset_ = 0;
  }
  uint8_t discard[16384];
  while (streamOffset_ < offset) {
    const int64_t got = ReadChecked(file, discard, std::min<uint64_t>(sizeof discard, offset - streamOffset_), error);
    if (got < 0) {
      streamFile_ = ArchiveIndex::kRoot;
      return false;
    }
    streamOffset_ += static_cast<uint64_t>(got);
  }
  return true;
}

int64_t ArchiveMembers::Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) {
  if (!index_.IsFile(file)) {
    *error = "not a file";
    return -1;
  }
  const uint64_t size = index_.Entry(file).size;
  if (offset >= size || count == 0) return 0;
  count = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
  if (size <= kWholeMemberLimit) {
    if (wholeFile_ != file && !LoadWhole(file, error)) return -1;
    std::memcpy(buffer, whole_.data() + offset, count);
    return static_cast<int64_t>(count);
  }
  if (!StreamTo(file, offset, error)) return -1;
  const int64_t got = ReadChecked(file, buffer, count, error);
  if (got < 0) {
    streamFile_ = ArchiveIndex::kRoot;
    return -1;
  }
  streamOffset_ += static_cast<uint64_t>(got);
  return got;
}

std::vector<std::string> SplitStoredPath(const std::string& path, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  const auto finish = [&] {
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(path[i]);
    if (sjis::IsLeadByte(byte) && i + 1 < path.size()) {
      part += path[i];
      part += path[++i];
    } else if (separators.find(path[i]) != std::string::npos) {
      finish();
    } else {
      part += path[i];
    }
  }
  finish();
  return parts;
}

void ToDosTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime) {
  *dosDate = 0;
  *dosTime = 0;
  const time_t time = static_cast<time_t>(unixTime);
  struct tm local;
  if (localtime_r(&time, &local) == nullptr) return;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return;  // outside what DOS can show
  *dosDate = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

}  // namespace platform
