// The page renderer and its font.
#include <gtest/gtest.h>

#include <string>

#include "tools/pagegen/font.h"
#include "tools/pagegen/page.h"

namespace {

using fw::pagegen::FindGlyph;
using fw::pagegen::GlyphRows;
using fw::pagegen::PageError;
using fw::pagegen::RenderPage;

// The high bit is the leftmost pixel, so x = 3 tests 0x10. Here x must stay within 0..7 and y
// within 0..15.
bool Ink(const GlyphRows& g, int x, int y) {
  return (g[y] & (0x80 >> x)) != 0;
}

// The colour index the glyph of `c` leaves at (x, y) of the cell at column
// `col`, row `row` of a page rendered without margins.
int CellPixel(const fw::picgen::IndexedImage& page, int col, int row, int x, int y) {
  // Cells are 8 by 16 pixels: pixel (3, 4) of the cell at column 2, row 1 is page pixel (19, 20).
  // A page with a margin would shift the rows.
  return page.At(col * 8 + x, row * 16 + y);
}

TEST(PageFont, CoversPrintableAsciiWithDistinctGlyphs) {
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const GlyphRows* glyph = FindGlyph(c);
    ASSERT_NE(glyph, nullptr) << "no glyph for " << static_cast<char>(c);
    bool any = false;
    for (auto row : *glyph) any = any || row != 0;
    // The space must have a glyph like the other characters, but one without ink; a blank glyph
    // anywhere else is an error.
    EXPECT_EQ(any, c != U' ') << static_cast<char>(c);
  }
  EXPECT_NE(*FindGlyph(U'O'), *FindGlyph(U'0'));
  EXPECT_NE(*FindGlyph(U'l'), *FindGlyph(U'1'));
  // A character outside the font gives null and no substitute glyph. The renderer's error for
  // U+2190 further down needs this one to stay absent.
  EXPECT_EQ(FindGlyph(U'\u2190'), nullptr);
}

// Box lines must reach the cell's edges exactly where the neighbouring cell's
// lines start: single lines on row 7 and column 3, double lines on rows 6 and 8
// and columns 2 and 4.
TEST(PageFont, BoxLinesMeetTheirNeighbours) {
  struct Box {
    char32_t c;
    // The first four say which edges of the cell the lines run to, and dbl selects the double-line
    // positions.
    bool up, down, left, right, dbl;
  };
  const Box boxes[] = {
      {U'─', 0, 0, 1, 1, 0}, {U'│', 1, 1, 0, 0, 0}, {U'┌', 0, 1, 0, 1, 0}, {U'┐', 0, 1, 1, 0, 0},
      {U'└', 1, 0, 0, 1, 0}, {U'┘', 1, 0, 1, 0, 0}, {U'├', 1, 1, 0, 1, 0}, {U'┤', 1, 1, 1, 0, 0},
      {U'┬', 0, 1, 1, 1, 0}, {U'┴', 1, 0, 1, 1, 0}, {U'┼', 1, 1, 1, 1, 0}, {U'═', 0, 0, 1, 1, 1},
      {U'║', 1, 1, 0, 0, 1}, {U'╔', 0, 1, 0, 1, 1}, {U'╗', 0, 1, 1, 0, 1}, {U'╚', 1, 0, 0, 1, 1},
      {U'╝', 1, 0, 1, 0, 1}, {U'╠', 1, 1, 0, 1, 1}, {U'╣', 1, 1, 1, 0, 1}, {U'╦', 0, 1, 1, 1, 1},
      {U'╩', 1, 0, 1, 1, 1}, {U'╬', 1, 1, 1, 1, 1},
  };
  for (const Box& b : boxes) {
    const GlyphRows& g = *FindGlyph(b.c);
    const std::string name = "U+" + std::to_string(static_cast<unsigned>(b.c));
    for (int y = 0; y < 16; ++y) {
      // The comparison works both ways: missing ink fails, and so does ink in any other row of the
      // edge. For a double line row 7 must stay empty between rows 6 and 8.
      const bool want = b.dbl ? (y == 6 || y == 8) : y == 7;
      EXPECT_EQ(Ink(g, 0, y), b.left && want) << name << " left edge, row " << y;
      EXPECT_EQ(Ink(g, 7, y), b.right && want) << name << " right edge, row " << y;
    }
    for (int x = 0; x < 8; ++x) {
      const bool want = b.dbl ? (x == 2 || x == 4) : x == 3;
      EXPECT_EQ(Ink(g, x, 0), b.up && want) << name << " top edge, column " << x;
      EXPECT_EQ(Ink(g, x, 15), b.down && want) << name << " bottom edge, column " << x;
    }
  }
  // Double corners leave the inside of the corner open.
  EXPECT_FALSE(Ink(*FindGlyph(U'╔'), 5, 9));
  // Column 3, row 7 lies between both pairs of lines, so the middle of the double crossing stays
  // open too.
  EXPECT_FALSE(Ink(*FindGlyph(U'╬'), 3, 7));
}

TEST(PageRenderer, PageIsEightyColumnsWideAndSixteenPixelsALine) {
  const struct {
    const char* text;
    // Counted in text lines and added both above and below: three lines with a margin of 1 make 5
    // * 16 = 80 pixels, and no text with a margin of 2 still makes 64.
    int margin;
    int height;
  } cases[] = {
      {"one\ntwo\nthree", 1, (3 + 2) * 16},
      {"one\ntwo\nthree\n", 1, (3 + 2) * 16},  // a final line break adds no line
      {"one\r\ntwo\r\n", 0, 2 * 16},
      {"\n\n", 0, 2 * 16},
      {"", 2, 4 * 16},
  };
  for (const auto& c : cases) {
    const auto page = RenderPage(c.text, {c.margin});
    // 80 columns of 8 pixels, whatever the margin or the length of the text.
    EXPECT_EQ(page.width, 640) << c.text;
    EXPECT_EQ(page.height, c.height) << c.text;
    EXPECT_EQ(page.palette.size(), 16u);
    EXPECT_EQ(page.palette[0], 0xFF000000u);
  }
  // No lines and no margin would give a picture of height zero, which is refused.
  EXPECT_THROW(RenderPage("", {0}), PageError);
}

TEST(PageRenderer, GlyphsAreDrawnInTheirCellsWithTheirColours) {
  // One digit sets the ink and leaves the background at 0, two digits set ink and then background,
  // and empty braces go back to 7 on 0. So A is 7 on 0, B is 12 on 0, C is 14 on 1 and D is 7 on
  // 0.
  const auto page = RenderPage("A{C}B{E1}C{}D\n\t{{}", {0});
  const GlyphRows& a = *FindGlyph(U'A');
  const GlyphRows& b = *FindGlyph(U'B');
  const GlyphRows& c = *FindGlyph(U'C');
  const GlyphRows& brace = *FindGlyph(U'{');
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(CellPixel(page, 0, 0, x, y), Ink(a, x, y) ? 7 : 0);
      EXPECT_EQ(CellPixel(page, 1, 0, x, y), Ink(b, x, y) ? 12 : 0);
      EXPECT_EQ(CellPixel(page, 2, 0, x, y), Ink(c, x, y) ? 14 : 1);
      // A tab moves to column 8; "{{" is a brace and "}" stands for itself.
      EXPECT_EQ(CellPixel(page, 8, 1, x, y), Ink(brace, x, y) ? 7 : 0);
      EXPECT_EQ(CellPixel(page, 7, 1, x, y), 0);
    }
  }
  const GlyphRows& d = *FindGlyph(U'D');
  for (int y = 0; y < 16; ++y) {
    // D follows the one cell with a coloured background, so it shows that the reset covers the
    // background as well as the ink.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(CellPixel(page, 3, 0, x, y), Ink(d, x, y) ? 7 : 0);
  }
  // Columns past a line's end stay black.
  for (int x = 80; x < 640; ++x) EXPECT_EQ(page.At(x, 5), 0);
}

TEST(PageRenderer, ColourHoldsAcrossLines) {
  // The colour is set on the first line only, and the cell checked is on the second.
  const auto page = RenderPage("{A}#\n#", {0});
  const GlyphRows& hash = *FindGlyph(U'#');
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(CellPixel(page, 0, 1, x, y), Ink(hash, x, y) ? 10 : 0);
  }
}

TEST(PageRenderer, BadTextNamesLineAndColumn) {
  const std::string wide(81, 'x');
  const struct {
    std::string text;
    // An empty message marks text that must be accepted.
    const char* message;
  } cases[] = {
      {"ok\n" + wide, "line 2, column 81: the line is wider"},
      {"ok\n\t\t\t\t\t\t\t\t\t\tx", "line 2, column 81: the line is wider"},
      {"{C}" + std::string(80, 'x'), ""},  // markup takes no columns
      {"ab\xE2\x86\x90", "line 1, column 3: the page font has no glyph for U+2190"},
      {"a\xC3", "line 1, column 2: the text is not valid UTF-8"},
      {"a\xC0\xAF", "line 1, column 2: the text is not valid UTF-8"},
      {"\xFF", "line 1, column 1: the text is not valid UTF-8"},
      {"x\n{G}", "line 2, column 1: colour \"{G}\" is not one or two hex digits"},
      {"{ a }", "line 1, column 1: \"{\" starts no colour"},
      {"{1", "line 1, column 1: \"{\" starts no colour"},
      {"{1\n}", "line 1, column 1: \"{\" starts no colour"},
  };
  // Lines and columns count from 1, and columns are cells, not bytes. Ten tabs reach cell 80
  // counted from 0, so the x after them is in column 81, one too many, just as in the line of 81
  // letters.
  for (const auto& c : cases) {
    if (*c.message == '\0') {
      EXPECT_NO_THROW(RenderPage(c.text));
      continue;
    }
    try {
      RenderPage(c.text);
      // Reached only when nothing was thrown, since a bad text that renders must fail the test
      // too.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "got: " << e.what() << "\nwant: " << c.message;
    }
  }
}

TEST(Utf8, DecodesAndRejects) {
  const struct {
    std::string text;
    bool ok;
    char32_t value;
    std::size_t length;
  } cases[] = {
      {"A", true, U'A', 1},
      {"\xC3\xA9", true, U'\u00E9', 2},
      {"\xE2\x95\x90", true, U'═', 3},
      {"\xF0\x9F\x8E\xB5", true, U'\U0001F3B5', 4},
      {"\xE2\x95", false, 0, 0},          // cut short
      {"\xC1\xBF", false, 0, 0},          // overlong
      {"\xED\xA0\x80", false, 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", false, 0, 0},  // beyond U+10FFFF
      {"\x80", false, 0, 0},
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    char32_t value = 0;
    EXPECT_EQ(fw::pagegen::DecodeUtf8(c.text, pos, value), c.ok) << c.text;
    // On success the position moves past the sequence, and on failure it stays where it was, so a
    // caller still knows where the bad bytes begin.
    EXPECT_EQ(pos, c.length);
    // After a failure the value is left unchecked, so callers should not count on it.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
