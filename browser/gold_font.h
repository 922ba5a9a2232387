// The gold glyph font of the category list: which characters a category name is drawn
// as, and which of them the font has a glyph for.
#pragma once

#include <string>

namespace fw::browser {

// The characters of a category folder's name, decoded as UTF-8; a byte that does not
// start a valid sequence is read as Windows-1252, the code page of issues made on Windows.
std::u32string CategoryCharacters(const std::string& name);

// True for the characters the font draws: "A" to "Z", and "a" to "z", which are drawn as
// capitals. Every other character is a black cell.
bool GoldFontDraws(char32_t c);

}  // namespace fw::browser
