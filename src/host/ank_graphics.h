// The PC-98's graphic characters of the half-width set (1Ch-1Fh, 80h-9Fh,
// E0h-FFh): what each is in Unicode, and its dots, which we draw ourselves
// since no installed font has them in an 8 x 16 cell.
#pragma once

#include <array>
#include <cstdint>

namespace host {

using HalfGlyph = std::array<uint8_t, 16>;  // 16 rows, bit 7 the leftmost dot

// The Unicode character a graphic character stands for, or 0 when the code
// is no graphic character.
char32_t AnkGraphicUnicode(uint8_t code);

// Draws a graphic character; false for a code this table does not draw
// (among them the kanji ones, 円 年 月 日 時 分 秒, which come from the font).
bool DrawAnkGraphic(uint8_t code, HalfGlyph* dots);

}  // namespace host
