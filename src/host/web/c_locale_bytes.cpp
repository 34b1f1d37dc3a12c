// The browser's C library reads a byte above 7Fh in the C locale as a
// character of its own (U+DF80 up); glibc's C locale, which the native
// viewer runs in, has no such character and refuses it. libarchive relies
// on that refusal: a ZIP made on MS-DOS gets its "\" turned into "/" only
// where the whole name converts, so a Shift-JIS name such as 表紙 (95h 5Ch)
// keeps its second byte natively. The web build links every mbrtowc call
// through here so that names reach the viewer's own Shift-JIS aware path
// split as they do natively.
#include <cerrno>
#include <cstdlib>
#include <cwchar>

extern "C" size_t __real_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t* state);

extern "C" size_t __wrap_mbrtowc(wchar_t* wide, const char* bytes, size_t count, mbstate_t* state) {
  if (bytes != nullptr && count > 0 && MB_CUR_MAX == 1 && static_cast<unsigned char>(*bytes) >= 0x80) {
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  return __real_mbrtowc(wide, bytes, count, state);
}
