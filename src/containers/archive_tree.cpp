// Archives that libarchive reads (ZIP, 7-Zip, RAR, CAB, tar and cpio under
// any of its compressions, ISO 9660), as stored trees. LZH archives have a
// reader of their own (lzh_tree.cpp): libarchive decodes only some of the
// LZH methods that PC-98 archivers wrote.
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive_members.h"
#include "lzh_tree.h"
#include "sjis.h"
#include "stored_tree.h"

namespace containers {

namespace {

// Bounds of this reader, beside those every stored tree keeps (members,
// folder depth, path length: stored_tree.h) and the decoded bytes of a pass
// (archive_members.h), which every header counts against: its name, and
// the data of a member passed, a link and an empty member included.
// - a pass decodes at most kDecodedPerArchiveByte times the archive's size;
// - a member the scan decodes past is kept whole when it is a picture or a
//   document of at most kMostKeptBytes, up to kMostKeptTotal for all;
// - libarchive's own bound on a name is 1 MiB, a header it refuses beyond.
constexpr uint64_t kDecodedPerArchiveByte = 400;
constexpr uint64_t kMostKeptBytes = 1u << 20, kMostKeptTotal = 64u << 20;

// libarchive gives names in the current locale's character set. In the C
// locale a name stored as bytes (ZIP without the UTF-8 flag, tar) comes out
// as those bytes, and a name stored as Unicode (the ZIP UTF-8 flag, 7-Zip,
// RAR, pax) that is not plain ASCII comes out as nothing; in a UTF-8 locale
// both come out as bytes that cannot be told apart. So the headers are read
// in the C locale, and again in C.UTF-8 for the names that were missing,
// whatever locale the host set.
class ScopedLocale {
 public:
  explicit ScopedLocale(locale_t locale) : previous_(locale ? uselocale(locale) : static_cast<locale_t>(0)) {}
  ~ScopedLocale() {
    if (previous_) uselocale(previous_);
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  static locale_t C() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  static locale_t Utf8() {
    static const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8;
  }

 private:
  locale_t previous_;
};

// Names are Shift-JIS bytes by the time they are listed; a DOS archiver's
// "\" separates folders where it is no second byte of a character.
constexpr char kSeparators[] = "/\\";

struct ArchiveCloser {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveCloser>;

// Every format that stores files' contents, under every compression. Left
// out: mtree (a list of host paths, not contents), raw and empty (any file
// would be one), LZH (read by our own reader), and XAR, a macOS installer
// format no PC-98 collection uses, whose reader brings libxml2 and with it
// ICU's data and network code into the statically linked `mag` tool.
ArchiveHandle OpenHandle(const std::string& hostPath, std::string* error) {
  ArchiveHandle handle(archive_read_new());
  archive* a = handle.get();
  archive_read_support_filter_all(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_zip(a);
  if (archive_read_open_filename(a, hostPath.c_str(), 65536) != ARCHIVE_OK) {
    *error = archive_error_string(a) ? archive_error_string(a) : "cannot be opened";
    return nullptr;
  }
  return handle;
}

// "ZIP archive", "tar archive, gzip": the family, not the first member's
// method that libarchive's own name gives.
std::string KindOf(archive* a) {
  struct Family {
    int format;
    const char* name;
  };
  static constexpr Family kFamilies[] = {
      {ARCHIVE_FORMAT_ZIP, "ZIP archive"},       {ARCHIVE_FORMAT_7ZIP, "7-Zip archive"},
      {ARCHIVE_FORMAT_RAR, "RAR archive"},       {ARCHIVE_FORMAT_RAR_V5, "RAR archive"},
      {ARCHIVE_FORMAT_CAB, "CAB archive"},       {ARCHIVE_FORMAT_TAR, "tar archive"},
      {ARCHIVE_FORMAT_CPIO, "cpio archive"},     {ARCHIVE_FORMAT_ISO9660, "ISO 9660 image"},
      {ARCHIVE_FORMAT_AR, "ar archive"},
      {ARCHIVE_FORMAT_WARC, "WARC archive"},
  };
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  std::string kind = "archive";
  for (const Family& family : kFamilies) {
    if (family.format == format) kind = family.name;
  }
  // Filter 0 is the outermost; the last one is the file itself ("none").
  const int filters = archive_filter_count(a);
  for (int i = filters - 2; i >= 0; --i) kind += std::string(", ") + archive_filter_name(a, i);
  return kind;
}

std::string Reason(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "damaged";
}

// Whether passing a member decodes it: a compressed stream (tar.gz, cpio.xz)
// and the formats that compress across members must decode a member to reach
// the next, where ZIP, ISO 9660 and plain tar seek past it.
bool PassingDecodes(archive* a) {
  const int format = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
  return archive_filter_count(a) > 1 || format == ARCHIVE_FORMAT_7ZIP || format == ARCHIVE_FORMAT_RAR ||
         format == ARCHIVE_FORMAT_RAR_V5 || format == ARCHIVE_FORMAT_CAB;
}

uint64_t ArchiveBytes(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

// Members the scan keeps whole as it decodes past them, so that reading
// them does not decode the archive up to them a second time: the pictures
// and their documents (see the bounds above).
bool WorthKeeping(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".MAG" || extension == ".DOC";
}

// A member as the first reading of the headers found it.
struct ScannedMember {
  int64_t member = 0;
  std::string path;  // empty when stored as Unicode
  StoredEntry entry;
  std::vector<uint8_t> kept;
  bool keep = false;
};

// What every reader of one archive shares besides the listing; set by the
// scan, read only after it.
struct ArchiveFacts {
  std::string hostPath;
  std::string kind;
  uint64_t decodedCap = 0;
};

class LibarchiveTree : public ArchiveMembers {
 public:
  explicit LibarchiveTree(const std::string& hostPath) : facts_(std::make_shared<ArchiveFacts>()) {
    facts_->hostPath = hostPath;
    facts_->decodedCap = DecodedCap(ArchiveBytes(hostPath), kDecodedPerArchiveByte);
  }
  LibarchiveTree(std::shared_ptr<ArchiveListing> listing, std::shared_ptr<ArchiveFacts> facts)
      : ArchiveMembers(std::move(listing)), facts_(std::move(facts)) {}

  std::string Kind() const override { return facts_->kind; }

  std::unique_ptr<StoredTree> Reopen(std::string*) const override {
    return std::make_unique<LibarchiveTree>(listing_, facts_);
  }

  // Reads every header, building the directories.
  bool Scan(std::string* error) {
    std::vector<ScannedMember> members;
    bool unicodeNames = false;
    {
      ScopedLocale locale(ScopedLocale::C());
      if (!ScanHeaders(&members, &unicodeNames, error)) return false;
    }
    if (unicodeNames) ReadUnicodeNames(&members);
    for (ScannedMember& scanned : members) {
      if (scanned.path.empty()) {
        ListingProblem("member " + std::to_string(scanned.member + 1) + ": the name cannot be read");
        continue;
      }
      uint32_t id = 0;
      if (AddMember(scanned.path, kSeparators, scanned.entry, scanned.member, &id) && scanned.keep) {
        listing_->kept.emplace(id, std::move(scanned.kept));
      }
    }
    return true;
  }

 protected:
  bool StartMember(int64_t member, std::string* error) override {
    ScopedLocale locale(ScopedLocale::C());
    // Going back to a member read before starts another pass; going on
    // past the cap reads nothing more, however often the handle opens again.
    if (member <= lastStarted_) {
      passBefore_ = reported_ = 0;
      StartPass();
    }
    lastStarted_ = member;
    if (!SpendDecoded(0, facts_->decodedCap, error)) return false;
    if (!handle_ || member < position_ || (member == position_ && dataStarted_)) {
      Fail();
      handle_ = OpenHandle(facts_->hostPath, error);
      position_ = -1;
      if (!handle_) return false;
    }
    while (position_ < member) {
      // Passing a member that decodes is done here, within the cap, also
      // the rest of one partly read.
      if (position_ >= 0 && PassingDecodes(handle_.get()) && !PassData(nullptr, error)) return Fail();
      archive_entry* entry = nullptr;
      const int result = archive_read_next_header(handle_.get(), &entry);
      if (result == ARCHIVE_EOF || result == ARCHIVE_FATAL) {
        *error = Reason(handle_.get());
        return Fail();
      }
      if (const char* stored = archive_entry_pathname(entry)) decoded_ += std::strlen(stored);
      if (!WithinCap(error)) return Fail();
      ++position_;
      dataStarted_ = false;
    }
    return true;
  }

  int64_t ReadMember(void* buffer, size_t count, std::string* error) override {
    ScopedLocale locale(ScopedLocale::C());
    dataStarted_ = true;
    const la_ssize_t got = archive_read_data(handle_.get(), buffer, count);
    if (got < 0) {
      *error = Reason(handle_.get());
      Fail();
      return -1;
    }
    decoded_ += static_cast<uint64_t>(got);
    if (!WithinCap(error)) {
      Fail();
      return -1;
    }
    return got;
  }

 private:
  // Drops the handle, its cost kept in the pass's.
  bool Fail() {
    if (handle_) passBefore_ += HandleCost();
    handle_.reset();
    decoded_ = 0;
    return false;
  }

  // The bytes decoded through the handle: the decompressed stream where
  // there is one, else the members' data and names read.
  uint64_t HandleCost() const {
    const uint64_t streamed = archive_filter_count(handle_.get()) > 1
                                  ? static_cast<uint64_t>(archive_filter_bytes(handle_.get(), 0))
                                  : 0;
    return std::max(streamed, decoded_);
  }

  // Whether the pass stays within the cap, with what this reader decoded
  // through every handle it opened since last asked.
  bool WithinCap(std::string* error) {
    const uint64_t cost = passBefore_ + HandleCost();
    const uint64_t more = cost - std::min(cost, reported_);
    reported_ = std::max(reported_, cost);
    return SpendDecoded(more, facts_->decodedCap, error);
  }

  // Decodes the current member's data to its end, within the cap, keeping
  // its bytes in *kept when asked; its size in *size.
  bool PassData(std::vector<uint8_t>* kept, std::string* error, uint64_t* size = nullptr) {
    char scratch[65536];
    uint64_t total = 0;
    for (;;) {
      const la_ssize_t got = archive_read_data(handle_.get(), scratch, sizeof scratch);
      if (got < 0) {
        *error = Reason(handle_.get());
        return false;
      }
      if (got == 0) break;
      total += static_cast<uint64_t>(got);
      decoded_ += static_cast<uint64_t>(got);
      if (!WithinCap(error)) return false;
      if (kept) kept->insert(kept->end(), scratch, scratch + got);
    }
    if (size) *size = total;
    return true;
  }

  bool ScanHeaders(std::vector<ScannedMember>* members, bool* unicodeNames, std::string* error) {
    handle_ = OpenHandle(facts_->hostPath, error);
    if (!handle_) return false;
    archive* a = handle_.get();
    ArchiveFacts& facts = *facts_;
    std::string lastName;
    uint64_t keptTotal = 0;
    for (int64_t member = 0;; ++member) {
      archive_entry* entry = nullptr;
      const int result = archive_read_next_header(a, &entry);
      if (facts.kind.empty() && archive_format(a) != 0) facts.kind = KindOf(a);
      if (result == ARCHIVE_EOF) break;
      if (result == ARCHIVE_FATAL) {
        if (member == 0) {
          *error = Reason(a);
          return false;
        }
        ListingEnds("damaged after " + ShownStoredPath(lastName) + ": " + Reason(a));
        break;
      }
      // Every header counts, whatever it holds: its name against the pass's
      // decoded bytes, the member against the cap on members.
      const char* stored = archive_entry_pathname(entry);
      const std::string path = stored ? stored : "";
      decoded_ += path.size();
      if (!WithinCap(error)) {
        ListingEnds(ShownStoredPath(path) + ": " + *error);
        error->clear();
        break;
      }
      if (!RoomFor(static_cast<size_t>(member), path)) break;
      *unicodeNames = *unicodeNames || !stored;
      lastName = path;
      if (result == ARCHIVE_FAILED) {
        ListingProblem(ShownStoredPath(path) + ": " + Reason(a));
        continue;
      }
      const mode_t type = archive_entry_filetype(entry);
      if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr) continue;
      // A path that cannot be listed is left out here, before its member is
      // kept whole or its name stays in memory.
      if (!Admissible(path, kSeparators, type == AE_IFDIR)) continue;
      ScannedMember scanned{member, path, {}, {}, false};
      scanned.entry.directory = type == AE_IFDIR;
      scanned.entry.attribute = scanned.entry.directory ? 0x10 : 0;
      if (!scanned.entry.directory && !ScanData(entry, &scanned, &keptTotal, error)) {
        ListingEnds(ShownStoredPath(path) + ": " + *error);
        error->clear();
        break;
      }
      if (archive_entry_mtime_is_set(entry)) {
        ToDosTime(archive_entry_mtime(entry), &scanned.entry.dosDate, &scanned.entry.dosTime);
      }
      members->push_back(std::move(scanned));
    }
    if (facts.kind.empty()) facts.kind = KindOf(a);
    // The scan is a pass of its own: the readers' passes start afresh.
    handle_.reset();
    decoded_ = reported_ = 0;
    StartPass();
    return true;
  }

  // A file member's size and data as the scan passes it. Where the header
  // leaves the size out (ZIP written as a stream), or passing the member
  // decodes it anyway, the data is decoded here, within the cap, and a
  // picture or document kept. Elsewhere the next header seeks past it.
  bool ScanData(archive_entry* entry, ScannedMember* scanned, uint64_t* keptTotal, std::string* error) {
    const bool sized = archive_entry_size_is_set(entry);
    if (sized) scanned->entry.size = static_cast<uint64_t>(archive_entry_size(entry));
    if (sized && !PassingDecodes(handle_.get())) return true;
    scanned->keep = sized && WorthKeeping(scanned->path) && scanned->entry.size <= kMostKeptBytes &&
                    *keptTotal + scanned->entry.size <= kMostKeptTotal;
    uint64_t size = 0;
    if (!PassData(scanned->keep ? &scanned->kept : nullptr, error, &size)) return false;
    if (!sized) scanned->entry.size = size;
    // A member that ends before its stored size is read again, to report it.
    scanned->keep = scanned->keep && size == scanned->entry.size;
    if (scanned->keep) *keptTotal += size;
    return true;
  }

  // Reads the headers again in a UTF-8 locale for the names stored as
  // Unicode, giving their Shift-JIS form.
  void ReadUnicodeNames(std::vector<ScannedMember>* members) {
    ScopedLocale locale(ScopedLocale::Utf8());
    std::string error;
    ArchiveHandle handle = OpenHandle(facts_->hostPath, &error);
    if (!handle) return;
    size_t next = 0;
    for (int64_t member = 0; next < members->size(); ++member) {
      archive_entry* entry = nullptr;
      const int result = archive_read_next_header(handle.get(), &entry);
      if (result == ARCHIVE_EOF || result == ARCHIVE_FATAL) return;
      ScannedMember& scanned = (*members)[next];
      if (scanned.member != member) continue;
      ++next;
      const char* utf8 = archive_entry_pathname(entry);
      if (scanned.path.empty() && utf8 != nullptr) sjis::FromUtf8(utf8, &scanned.path);
    }
  }

  std::shared_ptr<ArchiveFacts> facts_;
  ArchiveHandle handle_;
  int64_t position_ = -1;  // the member whose header was read last
  bool dataStarted_ = false;
  uint64_t decoded_ = 0;     // member data and names decoded since the handle was opened
  uint64_t passBefore_ = 0;  // decoded by this reader's pass through the handles it dropped
  uint64_t reported_ = 0;    // of this reader's pass, counted in the listing's
  int64_t lastStarted_ = -1;
};

bool LibarchiveRecognises(const std::string& hostPath) {
  ScopedLocale locale(ScopedLocale::C());
  std::string error;
  ArchiveHandle handle = OpenHandle(hostPath, &error);
  if (!handle) return false;
  archive_entry* entry = nullptr;
  const int result = archive_read_next_header(handle.get(), &entry);
  return result == ARCHIVE_OK || result == ARCHIVE_WARN || result == ARCHIVE_FAILED ||
         (result == ARCHIVE_EOF && archive_format(handle.get()) != 0);
}

}  // namespace

bool IsArchive(const std::string& hostPath) { return IsLzhArchive(hostPath) || LibarchiveRecognises(hostPath); }

std::unique_ptr<StoredTree> OpenArchive(const std::string& hostPath, std::string* error) {
  if (IsLzhArchive(hostPath)) return OpenLzhArchive(hostPath, error);
  auto tree = std::make_unique<LibarchiveTree>(hostPath);
  if (!tree->Scan(error)) return nullptr;
  return tree;
}

}  // namespace containers
