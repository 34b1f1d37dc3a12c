// What the archive readers share: the directories built from the members'
// stored paths, and the reading of a member's bytes on top of a reader that
// can only decode a member from its start. The readers add each member as
// they meet it; folders that the archive names only as part of a path are
// made on the way.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "stored_tree.h"

namespace containers {

// The entries of an archive, stored compactly: an archive may list a hundred
// thousand members, so each costs a node of some 40 bytes and its name's
// bytes in one shared string, not a string and a vector of its own.
class ArchiveIndex {
 public:
  static constexpr uint32_t kRoot = 0;
  static constexpr int64_t kNoMember = -1;

  ArchiveIndex();

  // Adds the member at position `member` of the archive under its path. A
  // folder member whose folder exists already (made for an earlier file
  // inside it) takes that folder's place and stored time. Gives the
  // member's id.
  uint32_t Add(const std::vector<std::string>& pathParts, const StoredEntry& entry, int64_t member);

  void List(uint32_t directory, std::vector<StoredEntry>* entries) const;
  bool IsDirectory(uint32_t id) const { return id < nodes_.size() && nodes_[id].directory; }
  bool IsFile(uint32_t id) const { return id < nodes_.size() && !nodes_[id].directory; }
  StoredEntry Entry(uint32_t id) const;
  uint64_t Size(uint32_t id) const { return nodes_[id].size; }
  // The archive position of a file's member.
  int64_t Member(uint32_t id) const;

 private:
  struct Node {
    uint32_t nameAt = 0, nameLength = 0;  // in names_
    uint32_t firstChild = 0, lastChild = 0, next = 0;  // 0: none (the root is nobody's child)
    uint32_t member = UINT32_MAX;
    uint64_t size = 0;
    uint16_t dosDate = 0, dosTime = 0;
    uint8_t attribute = 0;
    bool directory = false;
  };
  uint32_t Folder(uint32_t parent, const std::string& name);
  uint32_t Append(uint32_t parent, const std::string& name, const StoredEntry& entry, int64_t member);

  std::string names_;
  std::vector<Node> nodes_;
  std::unordered_map<std::string, uint32_t> folders_;  // the parent's id bytes and the name, to the folder
};

// What one scan of an archive found, shared by every reader of it: the
// index, what the listing left out or could not read, and the members kept
// whole from the scan.
struct ArchiveListing {
  ArchiveIndex index;
  // The bytes decoded by the pass that the readers of the archive make
  // together: a reader opened again from another (each worker of the tool)
  // spends the same budget, so more readers do not multiply it.
  std::atomic<uint64_t> passDecoded{0};
  std::vector<std::string> problems;  // the first ones, named
  uint64_t moreProblems = 0;          // the rest, counted
  std::string ending;                 // why the listing ended before the archive's end, always named
  std::unordered_map<uint32_t, std::vector<uint8_t>> kept;
};

// A stored tree over an archive whose members decode front to back. A member
// of up to kWholeMemberLimit bytes is kept as far as it has been decoded
// until another is read, so a reader that seeks inside a picture decodes it
// once, and one that reads only its first bytes (a picture's header says
// where its data ends) decodes no more; a larger one streams, decoding again
// from its start when a read goes back. Reading the members in order never
// goes back in the archive.
class ArchiveMembers : public StoredTree {
 public:
  static constexpr uint64_t kWholeMemberLimit = 16u << 20;

  explicit ArchiveMembers(std::shared_ptr<ArchiveListing> listing = std::make_shared<ArchiveListing>())
      : listing_(std::move(listing)) {}

  uint32_t Root() const override { return ArchiveIndex::kRoot; }
  bool List(uint32_t directory, std::vector<StoredEntry>* entries, std::string* error) override;
  int64_t Read(uint32_t file, uint64_t offset, void* buffer, size_t count, std::string* error) override;

 protected:
  // Prepares to decode the member at an archive position from its start.
  virtual bool StartMember(int64_t member, std::string* error) = 0;
  // The next decoded bytes of that member: their count, 0 at its end, -1
  // with the reason.
  virtual int64_t ReadMember(void* buffer, size_t count, std::string* error) = 0;

  // Whether a member's stored path (parts separated by any of the
  // separators) can be listed; one that cannot is named among the listing's
  // problems: a path that climbs out with "..", one deeper than
  // kMostFolderDepth or longer than kMostPathBytes.
  bool Admissible(const std::string& storedPath, const std::string& separators, bool directory);
  // Adds the member at an archive position under its stored path, or
  // leaves it out when not admissible. The id, or nothing when left out.
  bool AddMember(const std::string& storedPath, const std::string& separators, const StoredEntry& entry,
                 int64_t member, uint32_t* id);
  // False once kMostArchiveMembers are listed; the listing then ends, naming
  // the member it stopped at.
  bool RoomFor(size_t listed, const std::string& storedPath);
  // A damage that the listing met (a member left out), reported with every
  // listing of the root; past the first ones they are counted.
  void ListingProblem(const std::string& text);
  // What ended the listing early (a bound reached, the archive damaged
  // from there on): named last, however many problems came before.
  void ListingEnds(const std::string& text) { listing_->ending = text; }
  // Going back to a member read before: a new pass, for every reader.
  void StartPass() { listing_->passDecoded = 0; }
  // Counts more bytes this reader decoded against the pass's cap; false
  // with the reason once the pass, through all its readers, is past it.
  bool SpendDecoded(uint64_t bytes, uint64_t cap, std::string* error);

  std::shared_ptr<ArchiveListing> listing_;

 private:
  // Decodes the member into whole_ up to end, going on from what is kept.
  bool KeepDecodedTo(uint32_t file, uint64_t end, std::string* error);
  bool StreamTo(uint32_t file, uint64_t offset, std::string* error);
  // Reads up to count bytes of the started member, reporting a member that
  // ends before its stored size.
  int64_t ReadChecked(uint32_t file, void* buffer, size_t count, std::string* error);

  uint32_t wholeFile_ = ArchiveIndex::kRoot;  // the root: nothing kept
  std::vector<uint8_t> whole_;  // its first bytes, as far as decoded
  uint32_t streamFile_ = ArchiveIndex::kRoot;
  uint64_t streamOffset_ = 0;
};

// The decoded bytes one pass over an archive may cost, a pass reading its
// members front to back (going back to an earlier member starts another):
// decodedPerByte times the archive's size, some hundred as no real
// collection compresses better, at least enough for any picture and at
// most 2 GiB, three CD-ROMs of pictures, which zlib decodes in about four
// seconds. Names and headers decoded count, as do members passed. A small
// file that decodes to gigabytes of zeros ends there, named, instead of
// taking minutes.
uint64_t DecodedCap(uint64_t archiveBytes, uint64_t decodedPerByte);
// The reason given once a pass reaches the cap.
std::string DecodedCapReached(uint64_t cap);

// A stored path as a message shows it, in UTF-8: a long one by its first
// bytes.
std::string ShownStoredPath(const std::string& path);

// "NAME: reason", the member named in UTF-8 for the host's messages.
std::string MemberError(const StoredEntry& entry, const std::string& reason);

// Splits a stored path at any of the separator bytes, passing over the
// second byte of each Shift-JIS character (it may be 5Ch, the backslash);
// empty parts and "." are dropped.
std::vector<std::string> SplitStoredPath(const std::string& path, const std::string& separators);

// A host time as DOS stores it, in the local time zone: date and time words.
void ToDosTime(int64_t unixTime, uint16_t* dosDate, uint16_t* dosTime);

}  // namespace containers
