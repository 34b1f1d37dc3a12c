// Archives that libarchive reads (ZIP, 7-Zip, RAR, CAB, tar and cpio under
// any of its compressions, ISO 9660), as stored trees. LZH archives have a
// reader of their own (lzh_tree.cpp): libarchive decodes only some of the
// LZH methods that PC-98 archivers wrote.
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_members.h"
#include "lzh_tree.h"
#include "sjis.h"
#include "stored_tree.h"

namespace platform {

namespace {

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

// A member as the first reading of the headers found it.
struct ScannedMember {
  int64_t member = 0;
  std::string path;  // empty when stored as Unicode
  StoredEntry entry;
};

class LibarchiveTree : public ArchiveMembers {
 public:
  explicit LibarchiveTree(std::string hostPath) : hostPath_(std::move(hostPath)) {}

  std::string Kind() const override { return kind_; }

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
        AddListingError("member " + std::to_string(scanned.member + 1) + ": the name cannot be read");
        continue;
      }
      index_.Add(SplitStoredPath(scanned.path, "/"), scanned.entry, scanned.member);
    }
    return true;
  }

 protected:
  bool StartMember(int64_t member, std::string* error) override {
    ScopedLocale locale(ScopedLocale::C());
    if (!handle_ || member < position_ || (member == position_ && dataStarted_)) {
      handle_ = OpenHandle(hostPath_, error);
      position_ = -1;
      if (!handle_) return false;
    }
    while (position_ < member) {
      archive_entry* entry = nullptr;
      const int result = archive_read_next_header(handle_.get(), &entry);
      if (result == ARCHIVE_EOF || result == ARCHIVE_FATAL) {
        *error = Reason(handle_.get());
        handle_.reset();
        return false;
      }
      ++position_;
    }
    dataStarted_ = false;
    return true;
  }

  int64_t ReadMember(void* buffer, size_t count, std::string* error) override {
    ScopedLocale locale(ScopedLocale::C());
    dataStarted_ = true;
    const la_ssize_t got = archive_read_data(handle_.get(), buffer, count);
    if (got < 0) {
      *error = Reason(handle_.get());
      handle_.reset();
      return -1;
    }
    return got;
  }

 private:
  bool ScanHeaders(std::vector<ScannedMember>* members, bool* unicodeNames, std::string* error) {
    handle_ = OpenHandle(hostPath_, error);
    if (!handle_) return false;
    archive* a = handle_.get();
    std::string lastName;
    for (int64_t member = 0;; ++member) {
      archive_entry* entry = nullptr;
      const int result = archive_read_next_header(a, &entry);
      if (kind_.empty() && archive_format(a) != 0) kind_ = KindOf(a);
      if (result == ARCHIVE_EOF) break;
      if (result == ARCHIVE_FATAL) {
        if (member == 0) {
          *error = Reason(a);
          return false;
        }
        listingError_ = "damaged after " + sjis::ToUtf8(lastName) + ": " + Reason(a);
        break;
      }
      const char* stored = archive_entry_pathname(entry);
      const std::string path = stored ? stored : "";
      *unicodeNames = *unicodeNames || !stored;
      lastName = path;
      if (result == ARCHIVE_FAILED) {
        AddListingError(sjis::ToUtf8(path) + ": " + Reason(a));
        continue;
      }
      const mode_t type = archive_entry_filetype(entry);
      if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr) continue;
      ScannedMember scanned{member, path, {}};
      scanned.entry.directory = type == AE_IFDIR;
      scanned.entry.attribute = scanned.entry.directory ? 0x10 : 0;
      if (!scanned.entry.directory) scanned.entry.size = MemberSize(entry);
      if (archive_entry_mtime_is_set(entry)) {
        ToDosTime(archive_entry_mtime(entry), &scanned.entry.dosDate, &scanned.entry.dosTime);
      }
      members->push_back(scanned);
    }
    if (kind_.empty()) kind_ = KindOf(a);
    handle_.reset();
    return true;
  }

  // Reads the headers again in a UTF-8 locale for the names stored as
  // Unicode, giving their Shift-JIS form.
  void ReadUnicodeNames(std::vector<ScannedMember>* members) {
    ScopedLocale locale(ScopedLocale::Utf8());
    std::string error;
    ArchiveHandle handle = OpenHandle(hostPath_, &error);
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

  void AddListingError(const std::string& text) {
    if (!listingError_.empty()) listingError_ += "; ";
    listingError_ += text;
  }

  // The stored size, or, where the header leaves it out (ZIP written as a
  // stream), the length of the decoded data.
  uint64_t MemberSize(archive_entry* entry) {
    if (archive_entry_size_is_set(entry)) return static_cast<uint64_t>(archive_entry_size(entry));
    uint64_t size = 0;
    char scratch[65536];
    la_ssize_t got;
    while ((got = archive_read_data(handle_.get(), scratch, sizeof scratch)) > 0) size += static_cast<uint64_t>(got);
    return size;
  }

  std::string hostPath_;
  std::string kind_;
  ArchiveHandle handle_;
  int64_t position_ = -1;  // the member whose header was read last
  bool dataStarted_ = false;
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

}  // namespace platform
