#include "dos_executable.h"

#include <sys/stat.h>

#include <string>

#include "little_endian.h"
#include "stored_tree.h"

namespace containers {

namespace {

// The header's fields: the signature ("MZ", or "ZM", which DOS takes too),
// the bytes used of the last 512-byte page (0: all of it), the pages, and
// the header's own size in 16-byte paragraphs.
constexpr size_t kHeaderSize = 28;
constexpr size_t kLastPageAt = 2, kPagesAt = 4, kHeaderParagraphsAt = 8;
constexpr uint64_t kPageSize = 512, kParagraphSize = 16;

}  // namespace

std::optional<uint64_t> DosImageEnd(const ReadOnlyFile& file) {
  uint8_t header[kHeaderSize];
  if (!file.ReadAt(0, header, sizeof header)) return std::nullopt;
  const bool signature = (header[0] == 'M' && header[1] == 'Z') || (header[0] == 'Z' && header[1] == 'M');
  const uint16_t lastPage = Word(header + kLastPageAt), pages = Word(header + kPagesAt);
  if (!signature || pages == 0 || lastPage >= kPageSize) return std::nullopt;
  const uint64_t imageEnd = pages * kPageSize - (lastPage == 0 ? 0 : kPageSize - lastPage);
  if (Word(header + kHeaderParagraphsAt) * kParagraphSize > imageEnd) return std::nullopt;
  return imageEnd;
}

// Asked of any argument: only a regular file is opened, so a FIFO named
// as a file never blocks the open.
bool IsDosProgram(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  ReadOnlyFile file;
  std::string error;
  return file.Open(hostPath, &error) && DosImageEnd(file).has_value();
}

}  // namespace containers
