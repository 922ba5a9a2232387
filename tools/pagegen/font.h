// The page font: 8x16 cells in the manner of a VGA text screen, drawn by us.
// It covers printable ASCII, block and shade characters, single and double box
// lines, and a few symbols (notes, heart, arrows, bullet, copyright).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fw::pagegen {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// One byte per pixel row, top to bottom; bit 7 is the leftmost column.
using GlyphRows = std::array<std::uint8_t, kCellHeight>;

// nullptr when the font has no glyph for the character.
const GlyphRows* FindGlyph(char32_t character);

// Decodes the UTF-8 character at text[pos] and advances pos past it; false for
// a malformed or overlong sequence (pos is then left unchanged).
bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& out);

}  // namespace fw::pagegen
