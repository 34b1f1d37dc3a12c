#include "font.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "pcf_reader.h"
#include "sjis.h"
#include "text_cells.h"
#include "utf8.h"

namespace host {
namespace {

constexpr int kJisFirst = 0x21;
constexpr int kJisCount = 94;

bool IsJisByte(int byte) { return byte >= kJisFirst && byte < kJisFirst + kJisCount; }

// Row by row index into the 94 x 94 table: 2121h gives 0, 3021h gives 15 * 94 = 1410, 7E7Eh gives
// 8835, the last. Both bytes must have passed IsJisByte, or the index falls outside the table.
size_t JisIndex(uint16_t jis) {
  return static_cast<size_t>(((jis >> 8) - kJisFirst) * kJisCount + ((jis & 0xFF) - kJisFirst));
}

// The box spans rows 2-13 and the middle six columns, so neighbouring boxes do not touch.
HalfGlyph MakeHalfPlaceholder() {
  HalfGlyph box{};
  box[2] = box[13] = 0x7E;
  for (int y = 3; y < 13; ++y) box[static_cast<size_t>(y)] = 0x42;
  return box;
}

FullGlyph MakeFullPlaceholder() {
  FullGlyph box{};
  box[1] = box[14] = 0x7FFE;
  for (int y = 2; y < 14; ++y) box[static_cast<size_t>(y)] = 0x4002;
  return box;
}

// A glyph of a PCF font in the 16-row cell: rows from the top, as many as
// the font has up to 16, leftmost dots in the high bits.
template <class Glyph>
bool GlyphFromPcf(const PcfFont& font, uint16_t encoding, Glyph* out) {
  const auto found = font.glyphs.find(encoding);
  if (found == font.glyphs.end()) return false;
  // LookUpFull passes an uninitialised array, and a font with fewer than 16 rows leaves the rest
  // unwritten, so every row is blanked first.
  out->fill(0);
  // Keeps the top bits of a 32-bit row: a shift of 24 for 8-dot glyphs, 16 for 16-dot ones.
  constexpr int kShift = 32 - 8 * static_cast<int>(sizeof((*out)[0]));
  for (size_t y = 0; y < out->size() && y < found->second.rows.size(); ++y) {
    (*out)[y] = static_cast<typename Glyph::value_type>(found->second.rows[y] >> kShift);
  }
  return true;
}

// GNU Unifont's .hex lines: "XXXX:" then 32 hex digits (8 x 16) or 64 (16 x 16).
struct UnifontGlyph {
  FullGlyph rows{};
  bool wide = false;
};

// Returns an empty map when the file cannot be opened, which UnifontFor reports.
std::unordered_map<char32_t, UnifontGlyph> ReadUnifontHex(const std::string& path) {
  std::unordered_map<char32_t, UnifontGlyph> glyphs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string bits = line.substr(colon + 1);
    if (bits.size() != 32 && bits.size() != 64) continue;
    UnifontGlyph glyph;
    glyph.wide = bits.size() == 64;
    const size_t digitsPerRow = glyph.wide ? 4 : 2;
    try {
      const char32_t code = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
      for (size_t y = 0; y < 16; ++y) {
        const unsigned long row = std::stoul(bits.substr(y * digitsPerRow, digitsPerRow), nullptr, 16);
        // Narrow rows move to the high byte (18h becomes 1800h), so bit 15 is the leftmost dot at
        // either width.
        glyph.rows[y] = static_cast<uint16_t>(glyph.wide ? row : row << 8);
      }
      // Reached only after all 16 rows have parsed; a failed conversion throws earlier, so no
      // partly read glyph is stored.
      glyphs[code] = glyph;
    } catch (const std::exception&) {
      continue;  // a line that is no glyph
    }
  }
  return glyphs;
}

// Half the width of a full-width glyph: each pair of columns becomes one.
HalfGlyph Narrowed(const FullGlyph& full) {
  HalfGlyph half{};
  for (size_t y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // A dot in either column of a pair sets the result, which keeps one-dot strokes: 4002h
      // becomes 81h.
      if (full[y] & (0xC000 >> (2 * x))) half[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  }
  return half;
}

// What the title says of missing fonts. Unifont, read on first need, draws
// what a missing bitmap font would have, in its own style, so the text turns
// to boxes only without both; without Unifont alone, the characters the
// bitmap fonts lack (a few symbols of a picture's comment) show as boxes.
// Each case names the package that mends it, as the package manager may
// have left out a recommended one.
std::string ProblemOfMissing(const FontFiles& files, bool bitmapsRead, bool unicodeThere) {
  auto install = [](const std::string& package) { return package.empty() ? "" : " (install " + package + ")"; };
  if (!bitmapsRead && !unicodeThere) {
    const std::string both = files.bitmapPackage.empty() || files.unicodePackage.empty()
                                 ? files.bitmapPackage + files.unicodePackage
                                 : files.bitmapPackage + " and " + files.unicodePackage;
    return "fonts missing, text shows as boxes" + install(both);
  }
  if (!bitmapsRead) return "PC-98 font missing, text drawn with Unifont" + install(files.bitmapPackage);
  if (!unicodeThere) return "Unifont missing, rare characters show as boxes" + install(files.unicodePackage);
  return "";
}

}  // namespace

FontFiles InstalledFontFiles() {
  return {"/usr/share/fonts/X11/misc/shnmk16.pcf.gz", "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz",
          "/usr/share/unifont/unifont_jp.hex", "xfonts-shinonome", "unifont"};
}

struct Font::Impl {
  FontFiles files;
  std::array<HalfGlyph, 256> half{};
  // Full-width glyphs are looked up on first use: most need only the
  // shinonome font; the few it lacks go to Unifont through Unicode.
  PcfFont fullPcf;
  mutable std::vector<FullGlyph> full;
  mutable std::vector<uint8_t> fullKnown;
  mutable bool unifontRead = false;
  mutable std::unordered_map<char32_t, UnifontGlyph> unifont;
  std::string problem;

  void Warn(const std::string& problem) const { std::fprintf(stderr, "zedezo: font: %s\n", problem.c_str()); }

  // The returned pointer stays good because the map is not changed after its single load.
  const UnifontGlyph* UnifontFor(const std::string& utf8) const {
    if (!unifontRead) {
      // Set before the read, so a missing file is tried and warned about only once.
      unifontRead = true;
      unifont = ReadUnifontHex(files.unicodeHex);
      if (unifont.empty()) Warn(files.unicodeHex + ": cannot be read");
    }
    const char32_t code = SoleCodePoint(utf8);
    const auto found = unifont.find(code);
    return code != 0 && found != unifont.end() ? &found->second : nullptr;
  }

  FullGlyph LookUpFull(uint16_t jis) const {
    FullGlyph glyph;
    if (GlyphFromPcf(fullPcf, jis, &glyph)) return glyph;
    const UnifontGlyph* fallback = UnifontFor(sjis::ToUtf8(SjisOfJis(jis)));
    if (fallback == nullptr) return FullPlaceholder();
    if (fallback->wide) return fallback->rows;
    // Unifont draws some characters of NEC row 13 (Roman numerals and the
    // like) half-width; they sit in the middle of the full-width cell.
    for (size_t y = 0; y < 16; ++y) glyph[y] = static_cast<uint16_t>(fallback->rows[y] >> 4);
    return glyph;
  }

  HalfGlyph LookUpHalf(uint8_t code, const PcfFont& halfPcf) const {
    HalfGlyph glyph{};
    if (code == 0x00 || code == 0x20) return glyph;
    if (DrawAnkGraphic(code, &glyph)) return glyph;
    if (const char32_t graphic = AnkGraphicUnicode(code); graphic != 0) {
      // The kanji of the half-width set: the full-width glyph narrowed.
      std::string utf8, sjisBytes;
      AppendUtf8(graphic, utf8);
      if (sjis::FromUtf8(utf8, &sjisBytes) && sjisBytes.size() == 2) {
        const uint16_t jis = sjis::ToJis(static_cast<uint8_t>(sjisBytes[0]), static_cast<uint8_t>(sjisBytes[1]));
        return Narrowed(LookUpFull(jis));
      }
      return HalfPlaceholder();
    }
    // Other codes get the box even if the PCF font has a glyph for them.
    const bool printable = (code > 0x20 && code < 0x7F) || (code >= 0xA1 && code <= 0xDF);
    if (!printable) return HalfPlaceholder();
    if (GlyphFromPcf(halfPcf, code, &glyph)) return glyph;
    const UnifontGlyph* fallback = UnifontFor(CellUtf8(code));
    // A wide glyph would lose its right half in an 8-dot cell, so it is refused.
    if (fallback != nullptr && !fallback->wide) return HalfFromUnifont(*fallback);
    return HalfPlaceholder();
  }

  static HalfGlyph HalfFromUnifont(const UnifontGlyph& glyph) {
    HalfGlyph half{};
    for (size_t y = 0; y < 16; ++y) half[y] = static_cast<uint8_t>(glyph.rows[y] >> 8);
    return half;
  }
};

Font::Font(const FontFiles& files) : impl_(std::make_unique<Impl>()) {
  impl_->files = files;
  std::string problem;
  impl_->full.resize(kJisCount * kJisCount);
  impl_->fullKnown.assign(kJisCount * kJisCount, 0);
  bool bitmapsRead = true;
  if (!ReadPcfFont(files.fullWidthPcf, &impl_->fullPcf, &problem)) {
    impl_->Warn(problem);
    bitmapsRead = false;
  }
  PcfFont halfPcf;
  if (!ReadPcfFont(files.halfWidthPcf, &halfPcf, &problem)) {
    impl_->Warn(problem);
    bitmapsRead = false;
  }
  impl_->problem = ProblemOfMissing(files, bitmapsRead, access(files.unicodeHex.c_str(), R_OK) == 0);
  for (int code = 0; code < 256; ++code) {
    impl_->half[static_cast<size_t>(code)] = impl_->LookUpHalf(static_cast<uint8_t>(code), halfPcf);
  }
}

Font::~Font() = default;

const Font& Font::Shared() {
  // Never deleted, so references to its glyphs hold until the process ends.
  static const Font* const font = new Font(InstalledFontFiles());
  return *font;
}

const std::string& Font::Problem() const { return impl_->problem; }

const HalfGlyph& Font::Half(uint8_t code) const { return impl_->half[code]; }

// Although const, this fills the caches on a first request. The reference stays valid for the life
// of the Font, since the table is not resized after construction.
const FullGlyph& Font::Full(uint16_t jis) const {
  if (!IsJisByte(jis >> 8) || !IsJisByte(jis & 0xFF)) return FullPlaceholder();
  const size_t index = JisIndex(jis);
  if (!impl_->fullKnown[index]) {
    impl_->full[index] = impl_->LookUpFull(jis);
    impl_->fullKnown[index] = 1;
  }
  return impl_->full[index];
}

const HalfGlyph& Font::HalfPlaceholder() {
  static const HalfGlyph box = MakeHalfPlaceholder();
  return box;
}

const FullGlyph& Font::FullPlaceholder() {
  static const FullGlyph box = MakeFullPlaceholder();
  return box;
}

}  // namespace host
