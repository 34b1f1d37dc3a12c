/*
 * Builds a tree of folders from the paths an archive stores, and answers reads at any offset on
 * top of a decoder that only goes forward. A scan passes its members through the path checks into
 * the index, noting what it leaves out; listings and reads then work from ids in that index. Reads
 * are served from bytes kept by the scan, from a buffer of the member's first bytes, or from the
 * running stream. The listing is shared between readers, while the buffer and the stream position
 * belong to one reader.
 */
#include "archive_members.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "sjis.h"

namespace containers {

namespace {

// Bounds the archive readers share: the problems of one listing named, past
// these counted; the decoded bytes of one pass within the least and most
// caps.
constexpr size_t kMostNamedProblems = 20;
constexpr uint64_t kLeastDecodedCap = uint64_t{64} << 20, kMostDecodedCap = uint64_t{2} << 30;

// A path as a message shows it: a long one by its first folders and its name.
std::string ShownPath(const std::vector<std::string>& parts) {
  std::string shown;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Five parts or more lose their middle: a/b/c/d/e/f shows as a/b/.../f. Setting i to the last
    // part also ends the loop after it.
    if (parts.size() > 4 && i == 2) {
      shown += ".../";
      i = parts.size() - 1;
    }
    shown += parts[i];
    if (i + 1 < parts.size()) shown += '/';
  }
  return sjis::ToUtf8(shown);
}

}  // namespace

// The root has to be the first node, so that it gets id 0 and 0 is free to mean "no child" and "no
// next" in the links.
ArchiveIndex::ArchiveIndex() {
  Node root;
  root.directory = true;
  nodes_.push_back(root);
}

// Puts a new last child under parent, which must be a valid id. Nothing here looks for an equal
// name, so two files stored under one path both get a node.
uint32_t ArchiveIndex::Append(uint32_t parent, const std::string& name, const StoredEntry& entry, int64_t member) {
  const uint32_t id = static_cast<uint32_t>(nodes_.size());
  Node node;
  node.nameAt = static_cast<uint32_t>(names_.size());
  node.nameLength = static_cast<uint32_t>(name.size());
  node.member = member == kNoMember ? UINT32_MAX : static_cast<uint32_t>(member);
  node.size = entry.size;
  node.dosDate = entry.dosDate;
  node.dosTime = entry.dosTime;
  node.attribute = entry.attribute;
  node.directory = entry.directory;
  names_ += name;
  nodes_.push_back(node);
  // The reference is taken only after push_back, which may move the nodes. The new id goes into
  // firstChild of an empty folder, else into next of its last child, so children stay in the order
  // they were added.
  Node& above = nodes_[parent];
  (above.firstChild == 0 ? above.firstChild : nodes_[above.lastChild].next) = id;
  above.lastChild = id;
  // The parent's id takes a fixed four bytes of the key, so equal names under different parents
  // never collide. Files are not entered, so a file is never taken for a folder of the same name.
  if (entry.directory) folders_[std::string(reinterpret_cast<const char*>(&parent), sizeof parent) + name] = id;
  return id;
}

uint32_t ArchiveIndex::Folder(uint32_t parent, const std::string& name) {
  const auto found = folders_.find(std::string(reinterpret_cast<const char*>(&parent), sizeof parent) + name);
  if (found != folders_.end()) return found->second;
  StoredEntry folder;
  folder.directory = true;
  folder.attribute = 0x10;
  return Append(parent, name, folder, kNoMember);
}

// For a/b/c.mag, finds or makes a and b, then appends c.mag under b. A path with no parts left,
// such as "./", gives the root.
uint32_t ArchiveIndex::Add(const std::vector<std::string>& pathParts, const StoredEntry& entry, int64_t member) {
  if (pathParts.empty()) return kRoot;
  uint32_t parent = kRoot;
  for (size_t i = 0; i + 1 < pathParts.size(); ++i) parent = Folder(parent, pathParts[i]);
  if (entry.directory) {
    const uint32_t id = Folder(parent, pathParts.back());
    // Only the time is taken over from a folder member. Its archive position is not stored, so
    // Member gives kNoMember for folders.
    nodes_[id].dosDate = entry.dosDate;
    nodes_[id].dosTime = entry.dosTime;
    return id;
  }
  return Append(parent, pathParts.back(), entry, member);
}

StoredEntry ArchiveIndex::Entry(uint32_t id) const {
  const Node& node = nodes_[id];
  StoredEntry entry;
  entry.id = id;
  entry.name.assign(names_, node.nameAt, node.nameLength);
  entry.directory = node.directory;
  entry.attribute = node.attribute;
  entry.size = node.size;
  entry.dosDate = node.dosDate;
  entry.dosTime = node.dosTime;
  return entry;
}

int64_t ArchiveIndex::Member(uint32_t id) const {
  return nodes_[id].member == UINT32_MAX ? kNoMember : int64_t{nodes_[id].member};
}

void ArchiveIndex::List(uint32_t directory, std::vector<StoredEntry>* entries) const {
  entries->clear();
  for (uint32_t id = nodes_[directory].firstChild; id != 0; id = nodes_[id].next) entries->push_back(Entry(id));
}

// The count starts only once the named list is full, so a count above zero implies that named
// problems exist.
void ArchiveMembers::ListingProblem(const std::string& text) {
  if (listing_->problems.size() < kMostNamedProblems) {
    listing_->problems.push_back(text);
  } else {
    ++listing_->moreProblems;
  }
}

bool ArchiveMembers::RoomFor(size_t listed, const std::string& storedPath) {
  if (listed < kMostArchiveMembers) return true;
  ListingEnds("more than " + std::to_string(kMostArchiveMembers) + " members: the listing ends before " +
                 ShownStoredPath(storedPath));
  return false;
}

bool ArchiveMembers::Admissible(const std::string& storedPath, const std::string& separators, bool directory) {
  const std::vector<std::string> parts = SplitStoredPath(storedPath, separators);
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) {
    ListingProblem(ShownPath(parts) + ": left out, its path leads out of the archive's folders");
    return false;
  }
  // The file a/b/c.mag lies 2 folders deep, the folder a/b/c counts 3. The test for no parts keeps
  // the subtraction from wrapping below zero.
  const size_t folders = parts.empty() ? 0 : parts.size() - (directory ? 0 : 1);
  if (folders > static_cast<size_t>(kMostFolderDepth)) {
    ListingProblem(ShownPath(parts) + ": left out, stored " + std::to_string(folders) + " folders deep (at most " +
                   std::to_string(kMostFolderDepth) + " are read)");
    return false;
  }
  if (storedPath.size() > kMostPathBytes) {
    ListingProblem(ShownStoredPath(storedPath) + ": left out, its path is " + std::to_string(storedPath.size()) +
                   " bytes long (at most " + std::to_string(kMostPathBytes) + " are read)");
    return false;
  }
  return true;
}

// When the path is refused, *id is left untouched, so callers must look at the result first.
bool ArchiveMembers::AddMember(const std::string& storedPath, const std::string& separators, const StoredEntry& entry,
                               int64_t member, uint32_t* id) {
  if (!Admissible(storedPath, separators, entry.directory)) return false;
  *id = listing_->index.Add(SplitStoredPath(storedPath, separators), entry, member);
  return true;
}

// For the root, *error may be filled although the result is true: the listing is usable, and the
// text tells what is absent from it. Callers must not take a filled *error for failure.
bool ArchiveMembers::List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) {
  const ArchiveIndex& index = listing_->index;
  if (!index.IsDirectory(directory)) {
    *error = "not a directory";
    return false;
  }
  index.List(directory, entries);
  if (directory != ArchiveIndex::kRoot) return true;
  std::string problems;
  for (const std::string& problem : listing_->problems) problems += (problems.empty() ? "" : "; ") + problem;
  if (listing_->moreProblems > 0) problems += "; and " + std::to_string(listing_->moreProblems) + " more";
  if (!listing_->ending.empty()) problems += (problems.empty() ? "" : "; ") + listing_->ending;
  if (!problems.empty()) *error = problems;
  return true;
}

// At 400 per byte, an archive of 100,000 bytes would get 40,000,000 and is raised to 64 MiB, while
// one of 10 MiB would get 4000 MiB and is held to 2 GiB. A size of 0 gives the least cap.
uint64_t DecodedCap(uint64_t archiveBytes, uint64_t decodedPerByte) {
  return std::clamp(archiveBytes * decodedPerByte, kLeastDecodedCap, kMostDecodedCap);
}

bool ArchiveMembers::SpendDecoded(uint64_t bytes, uint64_t cap, std::string* error) {
  // fetch_add returns the sum before this addition, so bytes is added again to compare the new
  // total; a total equal to the cap still passes. Refused bytes stay counted, so later calls, even
  // with 0 bytes, fail until StartPass resets the sum.
  if (listing_->passDecoded.fetch_add(bytes) + bytes <= cap) return true;
  *error = DecodedCapReached(cap);
  return false;
}

std::string DecodedCapReached(uint64_t cap) {
  return "the archive decodes to more than " + std::to_string(cap >> 20) +
         " MiB, far more than any collection of pictures (a decompression bomb?): the rest is not read";
}

std::string ShownStoredPath(const std::string& path) {
  constexpr size_t kShownBytes = 64;
  if (path.size() <= kShownBytes) return sjis::ToUtf8(path);
  // Cut before a Shift-JIS character's lead byte, never inside it.
  size_t cut = 0;
  while (cut < kShownBytes) cut += sjis::IsLeadByte(static_cast<uint8_t>(path[cut])) ? 2 : 1;
  // cut is 64, or 65 when a two-byte character starts at byte 63. The path has at least 65 bytes
  // here, so both lie within it.
  return sjis::ToUtf8(path.substr(0, cut)) + "...";
}

std::string MemberError(const StoredEntry& entry, const std::string& reason) {
  return sjis::ToUtf8(entry.name) + ": " + reason;
}

// Callers ask only for bytes inside the stored size, so 0 bytes for a nonzero count means the
// member is cut short and becomes -1. Their loops therefore either advance or stop.
int64_t ArchiveMembers::ReadChecked(uint32_t file, void* buffer, size_t count, std::string* error) {
  std::string reason;
  const int64_t got = ReadMember(buffer, count, &reason);
  if (got < 0) {
    *error = MemberError(listing_->index.Entry(file), reason);
  } else if (got == 0 && count > 0) {
    *error = MemberError(listing_->index.Entry(file), "the data ends before the stored size");
    return -1;
  }
  return got;
}

// After a read of the first 4,096 bytes, one ending at 20,000 decodes only the 15,904 between,
// provided the stream still stands where whole_ ends.
bool ArchiveMembers::KeepDecodedTo(uint32_t file, uint64_t end, std::string* error) {
  if (wholeFile_ == file && whole_.size() >= end) return true;
  // The stream goes on from the bytes kept, unless another read moved it.
  if (wholeFile_ != file || streamFile_ != file || streamOffset_ != whole_.size()) {
    // Both marks are cleared before the member starts, so a failed start leaves no claim to bytes
    // or a position that no longer hold. The root can stand for "none" because it is never a file.
    wholeFile_ = ArchiveIndex::kRoot;
    streamFile_ = ArchiveIndex::kRoot;
    whole_.clear();
    std::string reason;
    if (!StartMember(listing_->index.Member(file), &reason)) {
      *error = MemberError(listing_->index.Entry(file), reason);
      return false;
    }
    wholeFile_ = streamFile_ = file;
    streamOffset_ = 0;
  }
  while (whole_.size() < end) {
    const size_t from = whole_.size();
    // The buffer grows to the full target so the decoder can write straight into it, and is then
    // cut back to what arrived. Its size thus equals the bytes really decoded; on failure it is
    // emptied, as its tail was never filled.
    whole_.resize(static_cast<size_t>(end));
    const int64_t got = ReadChecked(file, whole_.data() + from, whole_.size() - from, error);
    if (got < 0) {
      wholeFile_ = streamFile_ = ArchiveIndex::kRoot;
      whole_.clear();
      return false;
    }
    whole_.resize(from + static_cast<size_t>(got));
    streamOffset_ = whole_.size();
  }
  return true;
}

// With the stream at 50,000, a read at 60,000 decodes and drops 10,000 bytes; a read at 40,000
// starts the member again and drops 40,000.
bool ArchiveMembers::StreamTo(uint32_t file, uint64_t offset, std::string* error) {
  if (streamFile_ != file || offset < streamOffset_) {
    wholeFile_ = ArchiveIndex::kRoot;
    streamFile_ = ArchiveIndex::kRoot;
    std::string reason;
    if (!StartMember(listing_->index.Member(file), &reason)) {
      *error = MemberError(listing_->index.Entry(file), reason);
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

// A member above kWholeMemberLimit may give fewer bytes than asked, since one decoder call serves
// the read; the other two ways give the full count. Callers that need it all must loop.
int64_t ArchiveMembers::Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) {
  if (!listing_->index.IsFile(file)) {
    *error = "not a file";
    return -1;
  }
  const uint64_t size = listing_->index.Size(file);
  if (offset >= size || count == 0) return 0;
  // The offset is below size here, so the subtraction cannot wrap, and bytes past the stored size
  // are never asked for.
  count = static_cast<size_t>(std::min<uint64_t>(count, size - offset));
  // Kept whole by the scan, which had to decode it to pass it.
  if (const auto kept = listing_->kept.find(file); kept != listing_->kept.end()) {
    std::memcpy(buffer, kept->second.data() + offset, count);
    return static_cast<int64_t>(count);
  }
  if (size <= kWholeMemberLimit) {
    if (!KeepDecodedTo(file, offset + count, error)) return -1;
    std::memcpy(buffer, whole_.data() + offset, count);
    return static_cast<int64_t>(count);
  }
  if (!StreamTo(file, offset, error)) return -1;
  const int64_t got = ReadChecked(file, buffer, count, error);
  if (got < 0) {
    streamFile_ = ArchiveIndex::kRoot;
    return -1;
  }
  // The position must move by what was really read, as the next StreamTo decides from it whether
  // to go on or start again.
  streamOffset_ += static_cast<uint64_t>(got);
  return got;
}

std::vector<std::string> SplitStoredPath(const std::string& path, const std::string& separators) {
  std::vector<std::string> parts;
  std::string part;
  // Splitting "a//./b/" gives a and b. The part ".." is kept, because Admissible looks for it to
  // refuse the path.
  const auto finish = [&] {
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const uint8_t byte = static_cast<uint8_t>(path[i]);
    // A lead byte that ends the path gets 0 as its next byte, fails the range test and is handled
    // as a single byte, so the loop never reads past the end.
    const uint8_t next = i + 1 < path.size() ? static_cast<uint8_t>(path[i + 1]) : 0;
    // A Shift-JIS second byte is 40h-7Eh or 80h-FCh: never "/", but
    // possibly "\" (as in 表, 95h 5Ch).
    if (sjis::IsLeadByte(byte) && next >= 0x40 && next != 0x7F && next <= 0xFC) {
      part += path[i];
      part += path[++i];
    } else if (separators.find(path[i]) != std::string::npos) {
      finish();
    } else {
      part += path[i];
    }
  }
  // The last part has no separator after it and would be lost without this call.
  finish();
  return parts;
}

// Both words stay 0 when the time cannot be converted or its year does not fit. 17 May 1992,
// 13:45:31 local time gives the date 12, 5, 17 packed as 18B1h and the time 13, 45, 15 packed as
// 6DAFh; seconds are halved to fit five bits, so odd ones round down.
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

}  // namespace containers
