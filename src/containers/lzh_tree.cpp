// LZH member headers, read here; the data through liblhasa's decoders, which
// cover every method PC-98 archivers wrote (libarchive lacks -lh1-, the most
// common one of LHarc, and the LArc methods).
//
// A member is a header followed by its compressed data. Levels 0 and 1 keep
// a byte count and a byte checksum at the start and the time in DOS form;
// level 1 adds extended headers, counted in the compressed size; levels 2
// and 3 keep the whole header's length (16 and 32 bits), a Unix time and
// extended headers only. A header of length 0 ends the archive.
//
// A self-extracting archive is an MS-DOS extractor program with the archive
// behind it: its members are read here as those of any archive, and the
// program is never run.
#include "lzh_tree.h"

#include <lha_decoder.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "archive_members.h"
#include "dos_executable.h"
#include "little_endian.h"
#include "read_only_file.h"
#include "sjis.h"

namespace containers {

namespace {

// Bounds of this reader, beside those every stored tree keeps (members,
// folder depth, path length: stored_tree.h) and the decoded bytes of a pass
// (archive_members.h):
// - a member's header with its extended headers is read whole, at most
//   kMostHeaderBytes: level 2's own 16-bit length allows no more, and no
//   archiver writes more than a few hundred bytes at any level;
// - a pass decodes at most kDecodedPerArchiveByte times the archive's size,
//   less than the other archives' as liblhasa decodes several times slower
//   than zlib, and PC-98 archivers packed pictures and text a few times at most;
// - a member's claimed size is not judged against its compressed size:
//   LZH's archivers pack zeros as densely as a bomb does (16 MiB of zeros
//   in some 1 KB), so only the pass's decoded bytes tell them apart;
// - a self-extracting archive is looked for within kMostBytesAfterImage of
//   the program's image, each place tested cheaply from the bytes at hand,
//   and at most kMostCandidates places that pass are read as members.
constexpr uint64_t kMostHeaderBytes = 65536;
constexpr uint64_t kDecodedPerArchiveByte = 100;
constexpr uint64_t kMostBytesAfterImage = 65536;
constexpr int kMostCandidates = 256;

// The fields every level has in the same place.
constexpr size_t kBaseSize = 22;
constexpr size_t kMethodAt = 2, kPackedAt = 7, kOriginalAt = 11, kTimeAt = 15, kAttributeAt = 19, kLevelAt = 20;

// Extended header types.
constexpr uint8_t kFileName = 0x01, kDirectoryName = 0x02, kDosAttribute = 0x40;

struct LzhMember {
  std::string method;  // "-lh5-"
  std::string path;    // directory and name, separators as stored
  uint64_t dataOffset = 0;
  uint64_t packedSize = 0;
  uint64_t originalSize = 0;
  uint16_t crc = 0;
  uint8_t attribute = 0;
  uint16_t dosDate = 0, dosTime = 0;
};

// "-lh5-", "-lzs-" (LHarc, LHA, LArc) or "-pm2-" (PMarc).
bool LooksLikeHeader(const uint8_t* base) {
  const uint8_t* method = base + kMethodAt;
  const bool family = method[1] == 'l' || (method[1] == 'p' && method[2] == 'm');
  return method[0] == '-' && family && method[4] == '-' && base[kLevelAt] <= 3;
}

uint8_t Checksum(const uint8_t* bytes, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
  return sum;
}

// Reads the headers of one archive in order.
class LzhHeaders {
 public:
  explicit LzhHeaders(const ReadOnlyFile& file) : file_(file) {}

  // The member at offset: true with *member, false at the end of the
  // archive (*error empty) or at a header that cannot be read (*error set).
  // *next is where the next member begins.
  bool Next(uint64_t offset, LzhMember* member, uint64_t* next, std::string* error) {
    error->clear();
    uint8_t base[kBaseSize] = {};
    const size_t got = file_.ReadSome(offset, base, kBaseSize);
    if (got == 0 || base[0] == 0) return false;  // the end, with or without its zero byte
    if (got < kBaseSize || !LooksLikeHeader(base)) return Damaged("no member header", error);
    member->method.assign(reinterpret_cast<const char*>(base + kMethodAt), 5);
    member->packedSize = Dword(base + kPackedAt);
    member->originalSize = Dword(base + kOriginalAt);
    member->attribute = base[kAttributeAt];
    const uint8_t level = base[kLevelAt];
    bool read = level <= 1 ? ReadLevel01(offset, base, member, error) : ReadLevel23(offset, base, member, error);
    if (!read) return false;
    *next = member->dataOffset + member->packedSize;
    if (*next > file_.Size()) return Damaged("the data runs past the end of the archive", error);
    return true;
  }

 private:
  static bool Damaged(const char* reason, std::string* error) {
    *error = reason;
    return false;
  }

  bool ReadLevel01(uint64_t offset, const uint8_t* base, LzhMember* member, std::string* error) {
    const size_t headerSize = base[0] + 2u;
    std::vector<uint8_t> header(headerSize);
    const size_t nameLength = base[21];
    if (headerSize < kBaseSize + nameLength + 2 || !file_.ReadAt(offset, header.data(), headerSize)) {
      return Damaged("the member header is cut short", error);
    }
    if (Checksum(header.data() + 2, headerSize - 2) != header[1]) return Damaged("header checksum mismatch", error);
    member->path.assign(reinterpret_cast<const char*>(&header[22]), nameLength);
    member->crc = Word(&header[22 + nameLength]);
    member->dosTime = Word(base + kTimeAt);
    member->dosDate = Word(base + kTimeAt + 2);
    member->dataOffset = offset + headerSize;
    if (base[kLevelAt] == 0) return true;
    // Level 1: the extended headers follow, the first one's size in the
    // header's last two bytes; the compressed size counts them.
    const uint64_t room = std::min(member->packedSize, kMostHeaderBytes - headerSize);
    std::vector<uint8_t> extended(static_cast<size_t>(std::min(room, file_.Size() - member->dataOffset)));
    if (!file_.ReadAt(member->dataOffset, extended.data(), extended.size())) {
      return Damaged("an extended header cannot be read", error);
    }
    uint64_t total = 0;
    if (!WalkExtended(extended, 0, Word(&header[headerSize - 2]), 2, member, &total, error)) return false;
    member->dataOffset += total;
    member->packedSize -= total;
    return true;
  }

  bool ReadLevel23(uint64_t offset, const uint8_t* base, LzhMember* member, std::string* error) {
    const bool level3 = base[kLevelAt] == 3;
    const size_t fixedSize = level3 ? 32 : 26;
    uint8_t fixed[32];
    if (!file_.ReadAt(offset, fixed, fixedSize)) return Damaged("the member header is cut short", error);
    const uint64_t headerSize = level3 ? Dword(fixed + 24) : Word(fixed);
    const uint32_t firstExtended = level3 ? Dword(fixed + 28) : Word(fixed + 24);
    if (headerSize < fixedSize) return Damaged("the member header is cut short", error);
    if (headerSize > kMostHeaderBytes) {
      *error = "the member header claims " + std::to_string(headerSize) + " bytes, more than the " +
               std::to_string(kMostHeaderBytes) + " an LZH header takes";
      return false;
    }
    std::vector<uint8_t> header(static_cast<size_t>(headerSize));
    if (!file_.ReadAt(offset, header.data(), header.size())) return Damaged("the member header is cut short", error);
    member->crc = Word(fixed + 21);
    ToDosTime(Dword(base + kTimeAt), &member->dosDate, &member->dosTime);
    uint64_t total = 0;
    if (!WalkExtended(header, fixedSize, firstExtended, level3 ? 4 : 2, member, &total, error)) return false;
    member->dataOffset = offset + headerSize;
    return true;
  }

  // Walks the chain of extended headers in bytes from `at`, each ending
  // with the size of the next (sizeWidth bytes; 0 ends it): the names and
  // the DOS attribute. *total is the bytes they take; the chain must end
  // within the bytes, which hold all the header may take.
  static bool WalkExtended(const std::vector<uint8_t>& bytes, size_t at, uint32_t size, size_t sizeWidth,
                           LzhMember* member, uint64_t* total, std::string* error) {
    std::string directory, name;
    bool haveName = false;
    while (size != 0) {
      if (size < 1 + sizeWidth || size > bytes.size() - at) {
        return Damaged("an extended header runs past the end of its member's header", error);
      }
      const uint8_t* block = &bytes[at];
      const char* data = reinterpret_cast<const char*>(block + 1);
      const size_t dataSize = size - 1 - sizeWidth;
      if (block[0] == kFileName) {
        name.assign(data, dataSize);
        haveName = true;
      } else if (block[0] == kDirectoryName) {
        directory.assign(data, dataSize);
      } else if (block[0] == kDosAttribute && dataSize >= 1) {
        member->attribute = block[1];
      }
      at += size;
      *total += size;
      size = sizeWidth == 4 ? Dword(block + size - 4) : Word(block + size - 2);
    }
    if (haveName) member->path = name;
    if (!directory.empty()) member->path = directory + "\xFF" + member->path;
    return true;
  }

  const ReadOnlyFile& file_;
};

// A plain archive's first header: level 0 and 1 headers carry a checksum,
// later levels are taken by their form.
bool BeginsWithHeader(const ReadOnlyFile& file) {
  uint8_t base[kBaseSize];
  if (!file.ReadAt(0, base, kBaseSize) || !LooksLikeHeader(base)) return false;
  if (base[kLevelAt] >= 2) return true;
  std::vector<uint8_t> header(base[0] + 2u);
  return file.ReadAt(0, header.data(), header.size()) && Checksum(header.data() + 2, header.size() - 2) == header[1];
}

// An extractor's code and data may hold bytes that look like a header, so
// a place after it is taken for the archive's start only when a whole
// member reads there and is followed by another member or the archive's end.
bool ArchiveBeginsAt(const ReadOnlyFile& file, uint64_t offset) {
  LzhHeaders headers(file);
  LzhMember member;
  uint64_t next = 0;
  std::string error;
  if (!headers.Next(offset, &member, &next, &error)) return false;
  return headers.Next(next, &member, &next, &error) || error.empty();
}

// What a place must show, from the bytes at hand, to be read as a member:
// the form of a header, its data within the file, and a level 0 or 1
// header's checksum, or a level 2 or 3 header's length within its bounds.
bool PassesCheapTest(const uint8_t* bytes, size_t available, uint64_t fileLeft) {
  if (available < kBaseSize || !LooksLikeHeader(bytes)) return false;
  const uint64_t packed = Dword(bytes + kPackedAt);
  if (bytes[kLevelAt] <= 1) {
    const size_t headerSize = bytes[0] + 2u;
    if (headerSize < kBaseSize + bytes[21] + 2 || headerSize + packed > fileLeft) return false;
    return headerSize > available || Checksum(bytes + 2, headerSize - 2) == bytes[1];
  }
  const uint64_t headerSize = bytes[kLevelAt] == 3 ? (available >= 28 ? Dword(bytes + 24) : 0) : Word(bytes);
  const uint64_t fixedSize = bytes[kLevelAt] == 3 ? 32 : 26;
  return headerSize >= fixedSize && headerSize <= kMostHeaderBytes && headerSize + packed <= fileLeft;
}

// The extractors that PC-98 archivers put before an archive are a few
// kilobytes; the archive follows the program's image, maybe after some
// padding or data of the extractor's own. Each place is looked at once.
std::optional<uint64_t> ArchiveAfterProgram(const ReadOnlyFile& file) {
  const std::optional<uint64_t> imageEnd = DosImageEnd(file);
  if (!imageEnd || *imageEnd >= file.Size()) return std::nullopt;
  const uint64_t left = file.Size() - *imageEnd;
  const size_t window = static_cast<size_t>(std::min(left, kMostBytesAfterImage + kBaseSize));
  std::vector<uint8_t> bytes(window);
  if (!file.ReadAt(*imageEnd, bytes.data(), window)) return std::nullopt;
  int candidates = 0;
  for (size_t at = 0; at + kBaseSize <= window && candidates < kMostCandidates; ++at) {
    if (!PassesCheapTest(&bytes[at], window - at, left - at)) continue;
    ++candidates;
    if (ArchiveBeginsAt(file, *imageEnd + at)) return *imageEnd + at;
  }
  return std::nullopt;
}

// Where the archive's first member begins: at the start of the file, or
// after the program of a self-extracting archive.
std::optional<uint64_t> ArchiveStart(const ReadOnlyFile& file) {
  if (BeginsWithHeader(file)) return 0;
  return ArchiveAfterProgram(file);
}

// The archive file and its members as the scan found them, shared by every
// reader of the archive (the file is read with pread, at no shared offset).
struct LzhScan {
  ReadOnlyFile file;
  bool selfExtracting = false;  // the archive follows an MS-DOS extractor program
  std::vector<LzhMember> members;
  uint64_t decodedCap = 0;  // of one pass
};

class LzhTree : public ArchiveMembers {
 public:
  LzhTree() : scan_(std::make_shared<LzhScan>()) {}
  LzhTree(std::shared_ptr<ArchiveListing> listing, std::shared_ptr<LzhScan> scan)
      : ArchiveMembers(std::move(listing)), scan_(std::move(scan)) {}
  ~LzhTree() override { CloseDecoder(); }
  LzhTree(const LzhTree&) = delete;
  LzhTree& operator=(const LzhTree&) = delete;

  std::string Kind() const override {
    return scan_->selfExtracting ? "self-extracting LZH archive" : "LZH archive";
  }

  std::unique_ptr<StoredTree> Reopen(std::string*) const override {
    return std::make_unique<LzhTree>(listing_, scan_);
  }

  bool Scan(const std::string& hostPath, std::string* error) {
    LzhScan& scan = *scan_;
    if (!scan.file.Open(hostPath, error)) return false;
    const std::optional<uint64_t> start = ArchiveStart(scan.file);
    if (!start) {
      *error = "no LZH member header";
      return false;
    }
    scan.selfExtracting = *start != 0;
    scan.decodedCap = DecodedCap(scan.file.Size(), kDecodedPerArchiveByte);
    LzhHeaders headers(scan.file);
    uint64_t offset = *start;
    LzhMember member;
    std::string reason;
    std::string lastName;
    bool any = false;
    while (true) {
      uint64_t next = 0;
      if (!headers.Next(offset, &member, &next, &reason)) break;
      if (!RoomFor(scan.members.size(), member.path)) break;
      any = true;
      lastName = member.path;
      AddMember(member, &scan.members);
      offset = next;
    }
    if (!reason.empty()) {
      if (!any) {
        *error = reason;
        return false;
      }
      ListingEnds("damaged after " + ShownStoredPath(lastName) + ": " + reason);
    }
    return true;
  }

 protected:
  bool StartMember(int64_t index, std::string* error) override {
    const LzhMember& member = scan_->members[static_cast<size_t>(index)];
    CloseDecoder();
    // Going back to a member read before starts another pass.
    if (index <= lastStarted_) StartPass();
    lastStarted_ = index;
    char method[6];
    std::memcpy(method, member.method.c_str(), sizeof method);
    LHADecoderType* type = lha_decoder_for_name(method);
    if (type == nullptr) {
      *error = "the compression method " + member.method + " is not supported";
      return false;
    }
    current_ = &member;
    packedRead_ = 0;
    packedStart_ = packedEnd_ = 0;
    decoded_ = 0;
    decoder_ = lha_decoder_new(type, &LzhTree::Supply, this, member.originalSize);
    if (decoder_ == nullptr) {
      *error = "out of memory";
      return false;
    }
    return true;
  }

  int64_t ReadMember(void* buffer, size_t count, std::string* error) override {
    if (!SpendDecoded(0, scan_->decodedCap, error)) return -1;
    const size_t got = lha_decoder_read(decoder_, static_cast<uint8_t*>(buffer), count);
    decoded_ += got;
    if (!SpendDecoded(got, scan_->decodedCap, error)) return -1;
    if (got > 0 && decoded_ == current_->originalSize && lha_decoder_get_crc(decoder_) != current_->crc) {
      *error = "CRC error: the data is damaged";
      return -1;
    }
    return static_cast<int64_t>(got);
  }

 private:
  void AddMember(const LzhMember& member, std::vector<LzhMember>* members) {
    StoredEntry entry;
    entry.directory = member.method == "-lhd-";
    entry.attribute = entry.directory ? 0x10 : member.attribute;
    entry.size = entry.directory ? 0 : member.originalSize;
    entry.dosDate = member.dosDate;
    entry.dosTime = member.dosTime;
    uint32_t id = 0;
    if (ArchiveMembers::AddMember(member.path, "\\/\xFF", entry, static_cast<int64_t>(members->size()), &id)) {
      members->push_back(member);
    }
  }

  // liblhasa asks for compressed bytes as it decodes, a few bytes at a
  // time: they come from a buffer filled by one host read of up to
  // kPackedChunk bytes, not one system call a request.
  static size_t Supply(void* buffer, size_t count, void* self) {
    LzhTree* tree = static_cast<LzhTree*>(self);
    if (tree->packedStart_ == tree->packedEnd_ && !tree->FillPacked()) return 0;
    const size_t got = std::min(count, tree->packedEnd_ - tree->packedStart_);
    std::memcpy(buffer, tree->packed_.data() + tree->packedStart_, got);
    tree->packedStart_ += got;
    return got;
  }

  // The next stretch of the current member's compressed data; false at its
  // end or when the host read fails.
  bool FillPacked() {
    const uint64_t left = current_->packedSize - packedRead_;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, kPackedChunk));
    if (wanted == 0) return false;
    packed_.resize(kPackedChunk);
    const size_t got = scan_->file.ReadSome(current_->dataOffset + packedRead_, packed_.data(), wanted);
    packedRead_ += got;
    packedStart_ = 0;
    packedEnd_ = got;
    return got > 0;
  }

  void CloseDecoder() {
    if (decoder_ != nullptr) lha_decoder_free(decoder_);
    decoder_ = nullptr;
  }

  std::shared_ptr<LzhScan> scan_;
  const LzhMember* current_ = nullptr;
  LHADecoder* decoder_ = nullptr;
  static constexpr size_t kPackedChunk = 65536;
  std::vector<uint8_t> packed_;
  size_t packedStart_ = 0, packedEnd_ = 0;  // what packed_ holds not yet supplied
  uint64_t packedRead_ = 0;                 // of the member's compressed bytes, read from the host
  uint64_t decoded_ = 0;      // of the current member
  int64_t lastStarted_ = -1;  // going back to it or before starts another pass
};

}  // namespace

bool IsLzhArchive(const std::string& hostPath) {
  ReadOnlyFile file;
  std::string error;
  return file.Open(hostPath, &error) && ArchiveStart(file).has_value();
}

std::unique_ptr<StoredTree> OpenLzhArchive(const std::string& hostPath, std::string* error) {
  auto tree = std::make_unique<LzhTree>();
  if (!tree->Scan(hostPath, error)) return nullptr;
  return tree;
}

}  // namespace containers
