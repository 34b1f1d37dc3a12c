// What the archive readers share: the directories built from the members'
// stored paths, and the reading of a member's bytes on top of a reader that
// can only decode a member from its start. The readers add each member as
// they meet it; folders that the archive names only as part of a path are
// made on the way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "stored_tree.h"

namespace platform {

class ArchiveIndex {
 public:
  static constexpr uint32_t kRoot = 0;
  static constexpr int64_t kNoMember = -1;

  ArchiveIndex();

  // Adds the member at position `member` of the archive under its path, whose
  // parts are separated by the separators the format uses. A folder member
  // whose folder exists already (made for an earlier file inside it) takes
  // that folder's place and stored time. Gives the member's id.
  uint32_t Add(const std::vector<std::string>& pathParts, StoredEntry entry, int64_t member);

  void List(uint32_t directory, std::vector<StoredEntry>* entries) const;
  bool IsDirectory(uint32_t id) const { return id < entries_.size() && entries_[id].directory; }
  bool IsFile(uint32_t id) const { return id < entries_.size() && !entries_[id].directory; }
  const StoredEntry& Entry(uint32_t id) const { return entries_[id]; }
  // The archive position of a file's member.
  int64_t Member(uint32_t id) const { return members_[id]; }

 private:
  uint32_t Folder(uint32_t parent, const std::string& name);
  uint32_t Append(uint32_t parent, StoredEntry entry, int64_t member);

  std::vector<StoredEntry> entries_;
  std::vector<int64_t> members_;
  std::vector<std::vector<uint32_t>> children_;
  std::map<std::pair<uint32_t, std::string>, uint32_t> folders_;
};

// A stored tree over an archive whose members decode front to back. A member
// of up to kWholeMemberLimit bytes is decoded whole on its first read and kept
// until another is read, so a reader that seeks inside a picture decodes it
// once; a larger one streams, decoding again from its start when a read goes
// back. Reading the members in order never goes back in the archive.
class ArchiveMembers : public StoredTree {
 public:
  static constexpr uint64_t kWholeMemberLimit = 16u << 20;

  uint32_t Root() const override { return ArchiveIndex::kRoot; }
  bool List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) override;
  int64_t Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) override;

 protected:
  // Prepares to decode the member at an archive position from its start.
  virtual bool StartMember(int64_t member, std::string* error) = 0;
  // The next decoded bytes of that member: their count, 0 at its end, -1
  // with the reason.
  virtual int64_t ReadMember(void* buffer, size_t count, std::string* error) = 0;

  ArchiveIndex index_;
  // A damage that the listing met (a member left out, or the archive cut
  // short), reported with every listing of the root.
  std::string listingError_;

 private:
  bool LoadWhole(uint32_t file, std::string* error);
  bool StreamTo(uint32_t file, uint64_t offset, std::string* error);
  // Reads up to count bytes of the started member, reporting a member that
  // ends before its stored size.
  int64_t ReadChecked(uint32_t file, void* buffer, size_t count, std::string* error);

  uint32_t wholeFile_ = ArchiveIndex::kRoot;  // the root: nothing kept
  std::vector<uint8_t> whole_;
  uint32_t streamFile_ = ArchiveIndex::kRoot;
  uint64_t streamOffset_ = 0;
};

// "NAME: reason", the member named in UTF-8 for the host's messages.
std::string MemberError(const StoredEntry& entry, const std::string& reason);

// Splits a stored path at any of the separator bytes, passing over the
// second byte of each Shift-JIS character (it may be 5Ch, the backslash);
// empty parts and "." are dropped.
std::vector<std::string> SplitStoredPath(const std::string& path, const std::string& separators);

// A host time as DOS stores it, in the local time zone: date and time words.
void ToDosTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime);

}  // namespace platform
