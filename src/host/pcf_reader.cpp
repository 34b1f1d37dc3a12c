/*
 * Loads a PCF font file whole into memory and turns its tables into a map from character code to a
 * glyph drawn in a cell of common height. The order of the steps matters: the accelerator table
 * gives the cell's height and the metrics each glyph's size, and both are needed before the
 * bitmaps can be placed. The encoding table comes last and copies the finished glyphs into the map
 * under their codes. Each table is read through its own TableReader, whose failure flag stays set
 * once a read runs past the end. When a later step fails, the caller's font may already be partly
 * filled.
 */
#include "pcf_reader.h"

#ifdef __EMSCRIPTEN__
#include <cstdio>
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <optional>

namespace host {
namespace {

// Table types and format bits of the PCF file format (X11 libXfont, pcf.h).
constexpr uint32_t kPcfMagic = 0x70636601;  // "\1fcp" read little-endian
constexpr uint32_t kTableAccelerators = 1u << 1;
constexpr uint32_t kTableMetrics = 1u << 2;
constexpr uint32_t kTableBitmaps = 1u << 3;
constexpr uint32_t kTableBdfEncodings = 1u << 5;
constexpr uint32_t kTableBdfAccelerators = 1u << 8;
constexpr uint32_t kFormatCompressedMetrics = 0x100;
// The two order bits are independent. This one governs the numbers in a table, and bitmaps compare
// it with the bit order to decide whether their bytes are swapped.
constexpr uint32_t kFormatMsbByteFirst = 1u << 2;
constexpr uint32_t kFormatMsbBitFirst = 1u << 3;
// Stands in the encoding table for a code that has no glyph.
constexpr uint16_t kNoGlyph = 0xFFFF;

#ifdef __EMSCRIPTEN__
// The web build has no zlib: the page unpacks the fonts before it hands them
// to the machine's file system.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, count);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}
#else
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads uncompressed files as they are, too
  if (file == nullptr) return false;
  char buffer[65536];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) bytes->append(buffer, static_cast<size_t>(count));
  // gzread ends the loop with 0 at the end of the data and with -1 on an error.
  const bool ok = count == 0;
  gzclose(file);
  return ok;
}
#endif

// Bounds-checked reads from one table; every read past its end fails the table.
class TableReader {
 public:
  // Every table begins with its format word, which is always little-endian.
  // The directory may give the last table a size that runs past the end of
  // the file (fonts made by bdftopcf do); the file's end bounds it instead.
  TableReader(const std::string& bytes, size_t offset, size_t size)
      : bytes_(bytes), at_(offset), end_(size <= bytes.size() - std::min(offset, bytes.size()) ? offset + size : bytes.size()) {
    // This must come before the first read: with at_ beyond end_ the subtraction in Need would
    // wrap to a huge size, and only the cleared flag stops it from being reached.
    if (offset > bytes.size()) ok_ = false;
    // The format word holds the bit that tells the byte order of the rest, so it cannot itself
    // depend on that bit.
    format_ = Raw32(false);
  }
  // The file header: the magic, then the table directory, little-endian.
  explicit TableReader(const std::string& bytes) : bytes_(bytes), at_(0), end_(bytes.size()) {}

  bool Ok() const { return ok_; }
  uint32_t Format() const { return format_; }
  bool MsbFirst() const { return format_ & kFormatMsbByteFirst; }

  // Gives 0 once the table has failed, so a caller must test Ok before it relies on what it read.
  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(bytes_[at_++]);
  }
  uint16_t U16() {
    const uint16_t a = U8(), b = U8();
    return MsbFirst() ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() { return Raw32(MsbFirst()); }
  size_t Offset() const { return at_; }
  void Skip(size_t count) {
    if (Need(count)) at_ += count;
  }
  // Tests without moving on. A failure sticks, which lets callers read a run of values and ask Ok
  // once at the end. While ok_ holds, at_ never passes end_, so the difference cannot wrap.
  bool Need(size_t count) {
    if (!ok_ || end_ - at_ < count) ok_ = false;
    return ok_;
  }

 private:
  uint32_t Raw32(bool msbFirst) {
    if (!Need(4)) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const uint32_t byte = static_cast<uint8_t>(bytes_[at_ + i]);
      // The bytes 01 02 03 04 give 01020304h with the high byte first and 04030201h otherwise.
      value |= msbFirst ? byte << (24 - 8 * i) : byte << (8 * i);
    }
    at_ += 4;
    return value;
  }

  const std::string& bytes_;
  size_t at_;
  size_t end_;
  bool ok_ = true;
  uint32_t format_ = 0;
};

struct TableEntry {
  uint32_t type, format, size, offset;
};

struct Metrics {
  int leftBearing = 0, rightBearing = 0, width = 0, ascent = 0, descent = 0;
};

// When a type is listed twice, the first entry wins.
std::optional<TableEntry> FindTable(const std::vector<TableEntry>& tables, uint32_t type) {
  for (const TableEntry& table : tables) {
    if (table.type == type) return table;
  }
  return std::nullopt;
}

bool ReadTableDirectory(const std::string& bytes, std::vector<TableEntry>* tables) {
  TableReader header(bytes);
  if (header.U32() != kPcfMagic) return false;
  const uint32_t count = header.U32();
  // The limit bounds the loop and the list when the count is damaged.
  if (count > 64) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Values in braces are evaluated left to right, so the four reads fill the fields in file
    // order. Turned into the arguments of an ordinary call, they could run in another order.
    TableEntry entry{header.U32(), header.U32(), header.U32(), header.U32()};
    tables->push_back(entry);
  }
  // The loop does not test its reads; a directory cut short yields zeros and is refused here.
  return header.Ok();
}

bool ReadAccelerators(const std::string& bytes, const TableEntry& table, PcfFont* font) {
  TableReader reader(bytes, table.offset, table.size);
  reader.Skip(8);  // noOverlap, constantMetrics, terminalFont, constantWidth, inkInside, inkMetrics, drawDirection, pad
  font->ascent = static_cast<int32_t>(reader.U32());
  font->descent = static_cast<int32_t>(reader.U32());
  // The sum becomes the number of rows in each glyph's cell: ascent 14 and descent 2 make 16 rows.
  return reader.Ok() && font->ascent >= 0 && font->descent >= 0 && font->ascent + font->descent <= 64;
}

bool ReadMetrics(const std::string& bytes, const TableEntry& table, std::vector<Metrics>* metrics) {
  TableReader reader(bytes, table.offset, table.size);
  const bool compressed = reader.Format() & kFormatCompressedMetrics;
  const uint32_t count = compressed ? reader.U16() : reader.U32();
  // Checked before the resize, so a damaged count cannot ask for more records than the table has
  // bytes for. A record takes five single bytes when compressed, else six 16-bit values.
  if (!reader.Need(static_cast<size_t>(count) * (compressed ? 5 : 12))) return false;
  metrics->resize(count);
  for (Metrics& m : *metrics) {
    if (compressed) {
      // Compressed values are stored with 80h added, so 7Eh means -2 and 88h means 8.
      m.leftBearing = reader.U8() - 0x80;
      m.rightBearing = reader.U8() - 0x80;
      m.width = reader.U8() - 0x80;
      m.ascent = reader.U8() - 0x80;
      m.descent = reader.U8() - 0x80;
    } else {
      m.leftBearing = reader.S16();
      m.rightBearing = reader.S16();
      m.width = reader.S16();
      m.ascent = reader.S16();
      m.descent = reader.S16();
      // Not used, but it must be read to reach the next record.
      reader.U16();  // attributes
    }
  }
  return reader.Ok();
}

// Reads one glyph's bitmap into the font's cell. Rows are padded to the
// table's glyph pad; with LSB-first bit order the bits of each byte run
// right to left, and when the byte order differs from the bit order the
// bytes of each scan unit are swapped (as libXfont reads them).
PcfGlyph PlaceGlyph(const std::string& bytes, size_t start, size_t available, uint32_t format, const Metrics& m,
                    const PcfFont& font) {
  PcfGlyph glyph;
  // The cell starts blank, and the early returns below hand it back that way: a glyph that cannot
  // be drawn becomes an empty cell and does not fail the font.
  glyph.rows.assign(static_cast<size_t>(font.ascent + font.descent), 0);
  const int width = m.rightBearing - m.leftBearing;
  const int height = m.ascent + m.descent;
  // A row of the cell is 32 bits, so wider glyphs are left blank.
  if (width <= 0 || height <= 0 || width > 32) return glyph;
  // The format holds the row padding (bits 0-1) and the scan unit (bits 4-5) as powers of two: 0
  // means 1 byte, 2 means 4 bytes.
  const size_t pad = size_t{1} << (format & 3);
  const size_t unit = size_t{1} << ((format >> 4) & 3);
  // Rounds up to whole bytes, then to the padding: a width of 10 needs 2 bytes, which a padding of
  // 4 makes 4.
  const size_t rowBytes = ((static_cast<size_t>(width) + 7) / 8 + pad - 1) / pad * pad;
  const bool msbBit = format & kFormatMsbBitFirst;
  const bool msbByte = format & kFormatMsbByteFirst;
  const bool swapUnits = msbByte != msbBit && unit > 1;
  if (rowBytes * static_cast<size_t>(height) > available) return glyph;
  for (int y = 0; y < height; ++y) {
    // Lines up the baselines: with a font ascent of 14 and a glyph ascent of 10, the glyph's first
    // line lands on row 4. Lines outside the cell are dropped.
    const int cellRow = font.ascent - m.ascent + y;
    if (cellRow < 0 || cellRow >= static_cast<int>(glyph.rows.size())) continue;
    for (int x = 0; x < width; ++x) {
      size_t index = static_cast<size_t>(x / 8);
      // Mirrors the byte within its unit: with units of 4, index 0 becomes 3 and index 5 becomes
      // 6.
      if (swapUnits) index = index / unit * unit + (unit - 1 - index % unit);
      const uint8_t byte = static_cast<uint8_t>(bytes[start + static_cast<size_t>(y) * rowBytes + index]);
      const bool dot = msbBit ? byte & (0x80 >> (x & 7)) : byte & (1 << (x & 7));
      const int cellColumn = m.leftBearing + x;
      // The left bearing may put dots off either side of the cell. They are cut off, which also
      // keeps the shift within 0 to 31.
      if (dot && cellColumn >= 0 && cellColumn < 32) glyph.rows[static_cast<size_t>(cellRow)] |= 0x80000000u >> cellColumn;
    }
  }
  return glyph;
}

bool ReadBitmaps(const std::string& bytes, const TableEntry& table, const std::vector<Metrics>& metrics,
                 PcfFont* font, std::vector<PcfGlyph>* glyphs) {
  TableReader reader(bytes, table.offset, table.size);
  const uint32_t count = reader.U32();
  // Glyph i has its size in metrics[i], so the two tables must agree on the count.
  if (count != metrics.size() || !reader.Need(static_cast<size_t>(count) * 4)) return false;
  std::vector<uint32_t> offsets(count);
  for (uint32_t& offset : offsets) offset = reader.U32();
  uint32_t sizes[4];
  for (uint32_t& size : sizes) size = reader.U32();
  const size_t dataStart = reader.Offset();
  // The table gives the size of its bitmap data for each of the four paddings; the padding in the
  // format picks the one that applies here.
  const size_t dataSize = sizes[reader.Format() & 3];
  if (!reader.Need(dataSize)) return false;
  glyphs->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // An offset beyond the data leaves 0 bytes instead of a wrapped difference, and PlaceGlyph
    // then returns a blank cell. It indexes the file's bytes directly, not through a TableReader,
    // so it depends on this number.
    const size_t available = offsets[i] < dataSize ? dataSize - offsets[i] : 0;
    glyphs->push_back(PlaceGlyph(bytes, dataStart + offsets[i], available, reader.Format(), metrics[i], *font));
  }
  return true;
}

bool ReadEncodings(const std::string& bytes, const TableEntry& table, std::vector<PcfGlyph>& glyphs, PcfFont* font) {
  TableReader reader(bytes, table.offset, table.size);
  const int firstCell = reader.U16(), lastCell = reader.U16();
  const int firstRow = reader.U16(), lastRow = reader.U16();
  reader.U16();  // default character
  // Both ranges include their ends. The limit of 255 lets row and cell each fit one byte of the
  // 16-bit key.
  if (!reader.Ok() || lastCell < firstCell || lastRow < firstRow || lastCell > 255 || lastRow > 255) return false;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int cell = firstCell; cell <= lastCell; ++cell) {
      const uint16_t index = reader.U16();
      if (!reader.Ok()) return false;
      if (index == kNoGlyph || index >= glyphs.size()) continue;
      // Row 30h and cell 21h give the key 3021h. The glyph is copied, not moved, because several
      // codes may name the same one.
      font->glyphs[static_cast<uint16_t>(row << 8 | cell)] = glyphs[index];
    }
  }
  return true;
}

}  // namespace

bool ReadPcfFont(const std::string& path, PcfFont* font, std::string* error) {
  // Returns false so that each step below can fail in one statement; a caller that passes no error
  // string just loses the reason.
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return fail("cannot be read");
  std::vector<TableEntry> tables;
  if (!ReadTableDirectory(bytes, &tables)) return fail("is not a PCF font");
  // The BDF accelerators are preferred, and the plain table serves only when they are absent.
  std::optional<TableEntry> accelerators = FindTable(tables, kTableBdfAccelerators);
  if (!accelerators) accelerators = FindTable(tables, kTableAccelerators);
  const std::optional<TableEntry> metricsTable = FindTable(tables, kTableMetrics);
  const std::optional<TableEntry> bitmaps = FindTable(tables, kTableBitmaps);
  const std::optional<TableEntry> encodings = FindTable(tables, kTableBdfEncodings);
  if (!accelerators || !metricsTable || !bitmaps || !encodings) return fail("lacks a table of a PCF font");
  if (!ReadAccelerators(bytes, *accelerators, font)) return fail("has a damaged accelerator table");
  std::vector<Metrics> metrics;
  if (!ReadMetrics(bytes, *metricsTable, &metrics)) return fail("has a damaged metrics table");
  std::vector<PcfGlyph> glyphs;
  if (!ReadBitmaps(bytes, *bitmaps, metrics, font, &glyphs)) return fail("has a damaged bitmap table");
  if (!ReadEncodings(bytes, *encodings, glyphs, font)) return fail("has a damaged encoding table");
  return true;
}

}  // namespace host
