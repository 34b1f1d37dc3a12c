// The glyphs of the PC-98 text screen: 8 x 16 half-width (JIS X 0201 with
// the yen sign at 5Ch, half-width katakana, the graphic characters) and
// 16 x 16 full-width (JIS X 0208 and NEC row 13), read at run time from the
// installed Japanese bitmap fonts. A character no font has shows as a
// hollow box.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ank_graphics.h"

namespace host {

using FullGlyph = std::array<uint16_t, 16>;  // 16 rows, bit 15 the leftmost dot

struct FontFiles {
  std::string fullWidthPcf;  // JIS X 0208 indexed
  std::string halfWidthPcf;  // JIS X 0201 indexed
  std::string unicodeHex;    // GNU Unifont .hex, Unicode indexed, for what the others lack
  // What installs them, named when one cannot be read.
  std::string bitmapPackage;   // both bitmap fonts
  std::string unicodePackage;  // Unifont
};

// The Debian packages' files: xfonts-shinonome and unifont.
FontFiles InstalledFontFiles();

class Font {
 public:
  explicit Font(const FontFiles& files);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The font of the run, loaded from the installed files on first use. A
  // file that cannot be read is named once on standard error.
  static const Font& Shared();

  // What a missing font costs, for the places a user looks (the window's
  // title), naming what to install; empty while every font is there.
  const std::string& Problem() const;

  const HalfGlyph& Half(uint8_t code) const;
  // jis: JIS X 0208 row byte << 8 | cell byte, 21h-7Eh each.
  const FullGlyph& Full(uint16_t jis) const;

  static const HalfGlyph& HalfPlaceholder();
  static const FullGlyph& FullPlaceholder();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
