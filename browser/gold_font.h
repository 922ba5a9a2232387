// What the gold glyph font of the category list can draw.
//
// Category names are folder names, so they are UTF-8 as Linux writes them; each
// character takes one 16-pixel cell, and only the letters "A" to "Z" have a glyph.
#pragma once

#include <string>

namespace fw::browser {

// The characters of a category name as the gold font counts them: UTF-8, with bytes that are not
// valid UTF-8 read as Windows-1252.
std::u32string CategoryCharacters(const std::string& name);

// Whether the gold font has a glyph for c (a-z count as A-Z): only A to Z.
bool GoldFontDraws(char32_t c);

}  // namespace fw::browser
