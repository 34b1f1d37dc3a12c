// libarchive, loaded when an archive is first looked at instead of at every
// start. Linked directly, the library and what it brings (nettle, acl, the
// compressors, libxml2 and ICU) cost each process of the viewer and of
// `mag` one to two milliseconds of loading, though most runs read no
// archive at all: a thumbnailer runs `mag` once a picture. The functions
// the archive reader calls are defined here under libarchive's own names
// and forward to the system's shared library, so the reader's code stays
// plain libarchive and the library still gets Debian's updates. Without
// the library each call fails as libarchive's own failures do, and the
// error string says why. A call the reader adds needs one line below.
#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

namespace {

void* Library() {
  static void* const handle = dlopen(ZEDEZO_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <class Function>
Function* Find(const char* name) {
  void* const handle = Library();
  return handle != nullptr ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

}  // namespace

#define ZEDEZO_FORWARD(result, name, failure, parameters, arguments) \
  extern "C" result name parameters {                                 \
    static auto* const function = Find<result parameters>(#name);     \
    return function != nullptr ? function arguments : failure;        \
  }

ZEDEZO_FORWARD(struct archive*, archive_read_new, nullptr, (), ())
ZEDEZO_FORWARD(int, archive_read_free, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_filter_all, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_7zip, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_ar, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_cab, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_cpio, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_iso9660, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_rar, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_rar5, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_tar, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_warc, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_support_format_zip, ARCHIVE_FATAL, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_read_open_filename, ARCHIVE_FATAL,
               (struct archive * a, const char* filename, size_t blockSize), (a, filename, blockSize))
ZEDEZO_FORWARD(int, archive_read_next_header, ARCHIVE_FATAL, (struct archive * a, struct archive_entry** entry),
               (a, entry))
ZEDEZO_FORWARD(la_ssize_t, archive_read_data, ARCHIVE_FATAL, (struct archive * a, void* buffer, size_t size),
               (a, buffer, size))
ZEDEZO_FORWARD(int, archive_format, 0, (struct archive * a), (a))
ZEDEZO_FORWARD(int, archive_filter_count, 0, (struct archive * a), (a))
ZEDEZO_FORWARD(const char*, archive_filter_name, "", (struct archive * a, int n), (a, n))
ZEDEZO_FORWARD(la_int64_t, archive_filter_bytes, -1, (struct archive * a, int n), (a, n))
ZEDEZO_FORWARD(const char*, archive_error_string, "libarchive (" ZEDEZO_LIBARCHIVE_SONAME ") cannot be loaded",
               (struct archive * a), (a))
ZEDEZO_FORWARD(const char*, archive_entry_pathname, nullptr, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(const char*, archive_entry_hardlink, nullptr, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(__LA_MODE_T, archive_entry_filetype, 0, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(la_int64_t, archive_entry_size, 0, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(int, archive_entry_size_is_set, 0, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(time_t, archive_entry_mtime, 0, (struct archive_entry * entry), (entry))
ZEDEZO_FORWARD(int, archive_entry_mtime_is_set, 0, (struct archive_entry * entry), (entry))
