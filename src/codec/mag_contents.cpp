#include "mag_contents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mag_decoder.h"

namespace codec {

bool WithinFileLimit(uint64_t size, std::string* error) {
  if (size <= kMaxFileBytes) return true;
  *error = "the file is larger than 64 MiB, far more than any picture of its kind";
  return false;
}

namespace {

// Reads fd to its end into bytes, which is sized for the file where it
// has a length (plus a byte, so that the end shows at once); a file that
// grows, or a pipe, makes room as it comes, up to one byte past the limit.
bool ReadToEnd(int fd, size_t sizeHint, std::vector<uint8_t>* bytes, std::string* error) {
  constexpr size_t kMostRead = kMaxFileBytes + 1;
  bytes->resize(std::min(sizeHint + 1, kMostRead));
  size_t size = 0;
  while (size < kMostRead) {
    const ssize_t got = read(fd, bytes->data() + size, bytes->size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size == bytes->size()) bytes->resize(std::min(2 * size, kMostRead));
  }
  bytes->resize(size);
  return WithinFileLimit(size, error);
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  if (path == "-") return ReadToEnd(STDIN_FILENO, 65535, bytes, error);
  // Opened without waiting, so a FIFO cannot hold the open up; anything but
  // a regular file (a FIFO, a device, a directory) is refused before a read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool ok = fstat(fd, &status) == 0;
  if (!ok) {
    *error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ok = false;
  } else {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ok = ReadToEnd(fd, static_cast<size_t>(status.st_size), bytes, error);
  }
  close(fd);
  return ok;
}

bool LoadMagFile(const std::string& path, MagFile* file, std::string* error) {
  std::vector<uint8_t> bytes;
  return ReadFileBytes(path, &bytes, error) && ParseMagFile(std::move(bytes), file, error);
}

namespace {

bool HasSignature(const std::vector<uint8_t>& bytes) { return format::IsMagPicture(bytes.data(), bytes.size()); }

// The older MAKI01 format shares the first five bytes; naming it saves an
// archivist a search. Its two kinds have a reader of their own.
std::string SignatureProblem(const std::vector<uint8_t>& bytes) {
  if (format::IsMaki01Picture(bytes.data(), bytes.size())) {
    return "not a MAG file: an older MAKI01 picture";
  }
  if (bytes.size() >= 6 && std::memcmp(bytes.data(), "MAKI01", 6) == 0) {
    return "not a MAG file: it begins with \"MAKI01\" but is no MAKI01A or MAKI01B picture";
  }
  return "not a MAG file: it does not begin with \"MAKI02  \"";
}

Span Clip(uint64_t start, uint64_t length, uint64_t size) {
  const uint64_t clippedStart = std::min(start, size);
  return {clippedStart, std::min(length, size - clippedStart)};
}

}  // namespace

bool ParseMagFile(std::vector<uint8_t> bytes, MagFile* file, std::string* error) {
  if (!HasSignature(bytes)) {
    *error = SignatureProblem(bytes);
    return false;
  }
  const auto commentBegin = bytes.begin() + format::kMagSignature.size();
  const auto commentEnd = std::find(commentBegin, bytes.end(), kCommentEnd);
  if (commentEnd == bytes.end()) {
    *error = "the file ends inside the comment (no byte 1Ah ends it)";
    return false;
  }
  file->comment.assign(commentBegin, commentEnd);
  file->headerPosition = static_cast<uint64_t>(commentEnd - bytes.begin()) + 1;
  if (bytes.size() - file->headerPosition < sizeof(MagHeader)) {
    *error = "the file ends inside the header";
    return false;
  }
  std::memcpy(&file->header, bytes.data() + file->headerPosition, sizeof(MagHeader));
  file->palette.resize(file->Colours256() ? 256 : 16);
  const uint64_t paletteAt = file->headerPosition + sizeof(MagHeader);
  if (bytes.size() - paletteAt < file->PaletteBytes()) {
    *error = "the file ends inside the palette";
    return false;
  }
  // Palette entries are stored green, red, blue.
  for (size_t i = 0; i < file->palette.size(); ++i) {
    const uint8_t* entry = bytes.data() + paletteAt + 3 * i;
    file->palette[i] = {entry[1], entry[0], entry[2]};
  }
  file->bytes = std::move(bytes);
  return true;
}

Geometry GeometryOfFile(const MagFile& file) {
  const MagHeader& header = file.header;
  const int shift = file.Colours256() ? 2 : 3;
  // Lines are counted in 16 bits as the decoder counts them, so y1 below y0
  // gives none rather than a wrapped-around height.
  const int16_t lastLine = static_cast<int16_t>(header.y1 - header.y0);
  return {1 << shift,
          header.x0 >> shift,
          (header.x1 >> shift) - (header.x0 >> shift) + 1,
          lastLine + 1,
          header.x1 - header.x0 + 1,
          lastLine + 1};
}

uint64_t MagBytesUsed(const MagHeader& header, uint64_t headerPosition) {
  const bool colours256 = header.screenMode & kMode256Colours;
  const uint64_t body = headerPosition + sizeof(MagHeader) + (colours256 ? 256 : 16) * 3;
  // The 16-colour areas lie behind the palette, by their 16-bit lengths;
  // the 256-colour ones where the offsets put them, the pixels last.
  const uint64_t pixelsAt = colours256 ? headerPosition + std::max({header.flagAOffset, header.flagBOffset, header.pixelOffset})
                                       : body + FlagALength(header) + FlagBLength(header);
  // Columns counted as 4 pixels from x = 0 hold the columns of either
  // depth, from wherever a machine's decoder starts its lines.
  const int16_t lastLine = static_cast<int16_t>(header.y1 - header.y0);
  const uint64_t lines = lastLine < 0 ? 0 : static_cast<uint64_t>(lastLine) + 1;
  const uint64_t columns = (header.x1 >> 2) + uint64_t{1};
  const uint64_t declaredEnd = headerPosition + header.pixelOffset + header.pixelSize;
  return std::max({body, pixelsAt + 4 * columns * lines, declaredEnd});
}

DataAreas AreasOf(const MagFile& file) {
  const MagHeader& header = file.header;
  const uint64_t size = file.bytes.size();
  DataAreas areas;
  if (!file.Colours256()) {
    const uint64_t start = file.BodyPosition();
    areas.flagADeclared = FlagALength(header);
    areas.flagBDeclared = FlagBLength(header);
    areas.flagA = Clip(start, areas.flagADeclared, size);
    areas.flagB = Clip(start + areas.flagADeclared, areas.flagBDeclared, size);
    const uint64_t pixelsAt = start + areas.flagADeclared + areas.flagBDeclared;
    areas.pixels = Clip(pixelsAt, size, size);
    return areas;
  }
  const uint64_t a = file.headerPosition + header.flagAOffset;
  const uint64_t b = file.headerPosition + header.flagBOffset;
  const uint64_t p = file.headerPosition + header.pixelOffset;
  areas.inOrder = a <= b && b <= p && a >= file.BodyPosition();
  areas.flagADeclared = b >= a ? b - a : 0;
  areas.flagBDeclared = p >= b ? p - b : 0;
  areas.flagA = Clip(a, areas.flagADeclared, size);
  areas.flagB = Clip(b, areas.flagBDeclared, size);
  areas.pixels = Clip(p, size, size);
  return areas;
}

namespace {

// How many of each flag byte's two nibbles are 0, each a pixel pair that
// takes its two bytes from the pixel data.
constexpr std::array<uint8_t, 256> kLiteralNibbles = [] {
  std::array<uint8_t, 256> counts{};
  for (int flag = 0; flag < 256; ++flag) counts[flag] = ((flag >> 4) == 0) + ((flag & 15) == 0);
  return counts;
}();

// For each flag A byte, which of the next flag B bytes each of its eight
// flags takes: its set bits, the high one first, take them in turn; a clear
// bit takes none (8, a zero byte past them).
constexpr std::array<std::array<uint8_t, 8>, 256> kChangeOrder = [] {
  std::array<std::array<uint8_t, 8>, 256> order{};
  for (int byte = 0; byte < 256; ++byte) {
    uint8_t taken = 0;
    for (int k = 0; k < 8; ++k) order[byte][k] = (byte & (0x80 >> k)) ? taken++ : 8;
  }
  return order;
}();

// How many of the sixteen nibbles of eight flags are 0.
int ZeroNibbles(uint64_t flags) {
  uint64_t set = flags | flags >> 1;
  set = (set | set >> 2) & 0x1111111111111111u;  // a nibble's low bit: the nibble is not 0
  const uint64_t perByte = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return 16 - static_cast<int>((perByte * 0x0101010101010101u) >> 56);
}

}  // namespace

FlagNeeds NeedsOf(const MagFile& file, const DataAreas& areas) {
  const Geometry geometry = GeometryOfFile(file);
  FlagNeeds needs;
  if (geometry.columns <= 0 || geometry.lines <= 0) return needs;
  const uint64_t columns = geometry.columns;
  const uint64_t lines = geometry.lines;
  const uint64_t bits = columns * lines;
  needs.flagABytes = (bits + 7) / 8;

  const uint8_t* flagA = file.bytes.data() + areas.flagA.start;
  const uint8_t* flagB = file.bytes.data() + areas.flagB.start;
  std::vector<uint8_t> flagLine(columns, 0);
  // The flag line's literal nibbles, kept as its flags change, and added up
  // as each line is done: a line costs what its set flag A bits cost.
  uint64_t lineLiterals = 2 * columns;
  uint64_t literals = 0;
  uint64_t linesDone = 0;
  uint64_t nextLine = columns;  // the first bit of the line after this one
  // Walk only the bits the flag A area holds: past its end every bit reads
  // 0, so the flag line, and with it each line's literal count, stays as it
  // is. That keeps a header with a huge picture from costing time.
  const uint64_t bitsPresent = std::min(bits, areas.flagA.length * 8);
  for (uint64_t at = 0; at * 8 < bitsPresent; ++at) {
    if (flagA[at] == 0) continue;
    const uint64_t firstBit = at * 8;
    for (; firstBit >= nextLine; nextLine += columns, ++linesDone) literals += lineLiterals;
    // A byte of flags inside one line, with eight flag B bytes at hand, is
    // changed as a word: each flag takes its flag B byte or none.
    if (firstBit + 8 <= std::min(nextLine, bitsPresent) && needs.flagBBytes + 8 <= areas.flagB.length) {
      const std::array<uint8_t, 8>& order = kChangeOrder[flagA[at]];
      uint8_t next[9];
      std::memcpy(next, flagB + needs.flagBBytes, 8);
      next[8] = 0;
      uint8_t changes[8];
      for (int k = 0; k < 8; ++k) changes[k] = next[order[k]];
      uint64_t before, change;
      uint8_t* flags = flagLine.data() + (firstBit - (nextLine - columns));
      std::memcpy(&before, flags, 8);
      std::memcpy(&change, changes, 8);
      const uint64_t after = before ^ change;
      std::memcpy(flags, &after, 8);
      lineLiterals = lineLiterals + ZeroNibbles(after) - ZeroNibbles(before);
      needs.flagBBytes += static_cast<uint64_t>(std::popcount(flagA[at]));
      continue;
    }
    // Else flag by flag, the high bit first.
    for (uint8_t byte = flagA[at]; byte != 0;) {
      const int first = std::countl_zero(byte);
      byte ^= static_cast<uint8_t>(0x80 >> first);
      const uint64_t bit = at * 8 + static_cast<uint64_t>(first);
      if (bit >= bitsPresent) break;
      for (; bit >= nextLine; nextLine += columns, ++linesDone) literals += lineLiterals;
      const uint8_t change = needs.flagBBytes < areas.flagB.length ? flagB[needs.flagBBytes] : 0;
      ++needs.flagBBytes;
      uint8_t& flag = flagLine[bit - (nextLine - columns)];
      lineLiterals -= kLiteralNibbles[flag];
      flag ^= change;
      lineLiterals += kLiteralNibbles[flag];
    }
  }
  literals += lineLiterals * (lines - linesDone);
  needs.pixelBytes = 2 * literals;
  return needs;
}

}  // namespace codec
