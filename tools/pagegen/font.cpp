/*
 * Keeps the glyph table behind FindGlyph, and the UTF-8 decoder that reads both the table's labels
 * and the page text. The table is built on the first FindGlyph call: the embedded glyph art is
 * parsed, then box, block and shade characters are computed and stored over it. A fault in the art
 * therefore surfaces as std::logic_error from a lookup, not at program start. Once built the table
 * is constant, so the pointers handed out stay valid.
 */
#include "tools/pagegen/font.h"

#include <map>
#include <stdexcept>
#include <string>

namespace fw::pagegen {
namespace {

constexpr std::string_view kGlyphArt =
#include "tools/pagegen/font_glyphs.inc"
    ;

// The first stored row of the glyph art; rows 0 and 1 stay blank.
constexpr int kFirstArtRow = 2;

// Both ends are inclusive and bits are ORed in, so crossing lines keep each other's pixels;
// columns 0 to 3 give 0xF0.
void HLine(GlyphRows& g, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) g[y] |= static_cast<std::uint8_t>(0x80 >> x);
}

void VLine(GlyphRows& g, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) g[y] |= static_cast<std::uint8_t>(0x80 >> x);
}

// Box lines must meet the neighbouring cells' lines, so they are computed from
// the cell size rather than drawn by hand.
GlyphRows SingleBox(bool up, bool down, bool left, bool right) {
  GlyphRows g{};
  // The arms share column 3 and row 7, so those asked for meet in one pixel. Left and right
  // together give 0xF0 | 0x1F = 0xFF, which runs into the next cell.
  if (left) HLine(g, 7, 0, 3);
  if (right) HLine(g, 7, 3, 7);
  if (up) VLine(g, 3, 0, 7);
  if (down) VLine(g, 3, 7, 15);
  return g;
}

// Double lines run on rows 6 and 8 and columns 2 and 4.
GlyphRows DoubleBox(bool up, bool down, bool left, bool right) {
  GlyphRows g{};
  if (left && right && !up) HLine(g, 6, 0, 7);
  if (left && right && !down) HLine(g, 8, 0, 7);
  if (up && down && !left) VLine(g, 2, 0, 15);
  if (up && down && !right) VLine(g, 4, 0, 15);
  if (left) {
    // An arm's line stops at the near rail where a perpendicular arm opens, and runs to the far
    // rail where it forms the outer corner. For left and down, row 6 covers columns 0 to 4 and row
    // 8 columns 0 to 2, leaving the inside of the bend open.
    if (!(right && !up)) HLine(g, 6, 0, up ? 2 : 4);
    if (!(right && !down)) HLine(g, 8, 0, down ? 2 : 4);
  }
  if (right) {
    if (!(left && !up)) HLine(g, 6, up ? 4 : 2, 7);
    if (!(left && !down)) HLine(g, 8, down ? 4 : 2, 7);
  }
  if (up) {
    if (!(down && !left)) VLine(g, 2, 0, left ? 6 : 8);
    if (!(down && !right)) VLine(g, 4, 0, right ? 6 : 8);
  }
  if (down) {
    if (!(up && !left)) VLine(g, 2, left ? 8 : 6, 15);
    if (!(up && !right)) VLine(g, 4, right ? 8 : 6, 15);
  }
  return g;
}

GlyphRows Fill(int x0, int y0, int x1, int y1) {
  GlyphRows g{};
  for (int y = y0; y <= y1; ++y) HLine(g, y, x0, x1);
  return g;
}

// Ink covers 2 of the 16 pixels in a row pair at level 1, 8 at level 2 and 14 at level 3. The
// patterns repeat within four rows and columns, so neighbouring cells join without a seam.
GlyphRows Shade(int level) {
  GlyphRows g{};
  for (int y = 0; y < kCellHeight; ++y) {
    switch (level) {
      case 1:
        g[y] = (y % 2 == 0) ? (y % 4 == 0 ? 0x88 : 0x22) : 0x00;
        break;
      case 2:
        g[y] = (y % 2 == 0) ? 0xAA : 0x55;
        break;
      default:
        g[y] = (y % 2 == 0) ? 0xFF : (y % 4 == 1 ? 0x77 : 0xDD);
        break;
    }
  }
  return g;
}

std::map<char32_t, GlyphRows> BuildFont() {
  std::map<char32_t, GlyphRows> font;
  font[U' '] = GlyphRows{};
  GlyphRows* current = nullptr;
  int row = 0;
  std::size_t pos = 0;
  while (pos < kGlyphArt.size()) {
    std::size_t end = kGlyphArt.find('\n', pos);
    if (end == std::string_view::npos) end = kGlyphArt.size();
    const std::string_view line = kGlyphArt.substr(pos, end - pos);
    pos = end + 1;
    // Empty lines do not count as rows, so a blank row inside a glyph needs some character other
    // than '#'.
    if (line.empty()) continue;
    if (line[0] == '=') {
      std::size_t at = 1;
      char32_t c = 0;
      if (!DecodeUtf8(line, at, c) || at != line.size()) {
        throw std::logic_error("page font: bad glyph label \"" + std::string(line) + "\"");
      }
      current = &font[c];
      *current = GlyphRows{};
      row = kFirstArtRow;
      continue;
    }
    // Rows run from 2 to 15, so a fifteenth row is refused, as is a row before the first label.
    if (current == nullptr || row >= kCellHeight || line.size() > kCellWidth) {
      throw std::logic_error("page font: bad glyph row \"" + std::string(line) + "\"");
    }
    for (std::size_t x = 0; x < line.size(); ++x) {
      if (line[x] == '#') (*current)[row] |= static_cast<std::uint8_t>(0x80 >> x);
    }
    ++row;
  }
  // Assigned after the art has been read, so a computed glyph replaces a drawn one with the same
  // label.
  font[U'─'] = SingleBox(false, false, true, true);
  font[U'│'] = SingleBox(true, true, false, false);
  font[U'┌'] = SingleBox(false, true, false, true);
  font[U'┐'] = SingleBox(false, true, true, false);
  font[U'└'] = SingleBox(true, false, false, true);
  font[U'┘'] = SingleBox(true, false, true, false);
  font[U'├'] = SingleBox(true, true, false, true);
  font[U'┤'] = SingleBox(true, true, true, false);
  font[U'┬'] = SingleBox(false, true, true, true);
  font[U'┴'] = SingleBox(true, false, true, true);
  font[U'┼'] = SingleBox(true, true, true, true);
  font[U'═'] = DoubleBox(false, false, true, true);
  font[U'║'] = DoubleBox(true, true, false, false);
  font[U'╔'] = DoubleBox(false, true, false, true);
  font[U'╗'] = DoubleBox(false, true, true, false);
  font[U'╚'] = DoubleBox(true, false, false, true);
  font[U'╝'] = DoubleBox(true, false, true, false);
  font[U'╠'] = DoubleBox(true, true, false, true);
  font[U'╣'] = DoubleBox(true, true, true, false);
  font[U'╦'] = DoubleBox(false, true, true, true);
  font[U'╩'] = DoubleBox(true, false, true, true);
  font[U'╬'] = DoubleBox(true, true, true, true);
  font[U'█'] = Fill(0, 0, 7, 15);
  font[U'▀'] = Fill(0, 0, 7, 7);
  font[U'▄'] = Fill(0, 8, 7, 15);
  font[U'▌'] = Fill(0, 0, 3, 15);
  font[U'▐'] = Fill(4, 0, 7, 15);
  font[U'■'] = Fill(1, 4, 6, 11);
  font[U'░'] = Shade(1);
  font[U'▒'] = Shade(2);
  font[U'▓'] = Shade(3);
  return font;
}

}  // namespace

const GlyphRows* FindGlyph(char32_t character) {
  static const std::map<char32_t, GlyphRows> font = BuildFont();
  const auto found = font.find(character);
  return found == font.end() ? nullptr : &found->second;
}

bool DecodeUtf8(std::string_view text, std::size_t& pos, char32_t& out) {
  if (pos >= text.size()) return false;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    out = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (pos + extra >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, values past the Unicode range and surrogates. C0 80 decodes to 0,
  // below the two-byte minimum of 0x80, and fails; E2 94 80 gives 0x2500 and passes. pos and out
  // are written after this test, so a failure leaves both alone.
  if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  out = value;
  pos += extra + 1;
  return true;
}

}  // namespace fw::pagegen
