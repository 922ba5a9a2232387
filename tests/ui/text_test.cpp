#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/text.h"

namespace fw::ui {
namespace {

class Text : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 60;
  static constexpr std::uint32_t kBack = 0x102030, kInk = 0xC2C2C2;
  TextRenderer text;
  Font font;
  std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kW * kH, kBack);

  void Draw(std::string_view s, int x = 0, int y = 0, Rect clip = {0, 0, kW, kH}) {
    text.Draw(s, font, kInk, frame.data(), kW, clip, x, y);
  }
  bool Inked(int x, int y) const { return frame[y * kW + x] != kBack; }
  // The first and last rows holding ink, or -1.
  std::pair<int, int> InkRows() const {
    int first = -1, last = -1;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (Inked(x, y)) {
          if (first < 0) first = y;
          last = y;
        }
      }
    }
    return {first, last};
  }
  int Width(std::string_view s) { return text.Measure(s, font).width; }
};

TEST_F(Text, MeasuresLinesWithA13PixelPitch) {
  struct Row {
    const char* text;
    int lines;
  };
  const std::vector<Row> rows = {
      {"", 1},          {"a", 1},           {"a\r\n", 1}, {"a\r\nb", 2},
      {"a\r\n\r\n", 2}, {"a\r\nb\r\nc", 3}, {"\r\n", 1},  {"a\nb\rc", 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(text.Measure(r.text, font).height, 13 * r.lines);
  }
  EXPECT_EQ(TextRenderer::LinePitch(font), 13);
}

TEST_F(Text, WidthIsTheSumOfAdvancesOfTheWidestLine) {
  EXPECT_EQ(Width("Label3"), 31);              // the design size of the title line
  EXPECT_EQ(Width("L") + Width("abel3"), 31);  // no kerning between glyphs
  EXPECT_EQ(Width("AV"), Width("A") + Width("V"));
  EXPECT_EQ(Width("ab\r\nLabel3\r\nc"), 31);
  EXPECT_EQ(Width(""), 0);
}

TEST_F(Text, AmpersandUnderlinesTheNextCharacterAndDoubledDrawsOne) {
  EXPECT_EQ(Width("&Label3"), 31);
  const int amp = text.Measure("&", font, false).width;  // without prefix processing
  EXPECT_GT(amp, 0);
  EXPECT_EQ(Width("&&"), amp);
  EXPECT_EQ(Width("a&&b"), Width("a") + amp + Width("b"));
  EXPECT_EQ(Width("a&&&b"), Width("a") + amp + Width("b"));   // "&&" then "&b"
  EXPECT_EQ(Width("ab&"), Width("ab"));                       // a lone "&" at the end draws nothing
  EXPECT_EQ(text.Measure("&&", font, false).width, 2 * amp);  // boxes show "&" as it is

  // "H" stands on the baseline at line top + 11: ink rows 3..10, and "&H"
  // adds the underline on row 11 across the H's advance.
  Draw("H");
  EXPECT_EQ(InkRows(), std::make_pair(3, 10));
  std::fill(frame.begin(), frame.end(), kBack);
  Draw("&H", 0, 0);
  EXPECT_EQ(InkRows(), std::make_pair(3, 11));
  for (int x = 0; x < Width("H"); ++x) EXPECT_TRUE(Inked(x, 11)) << x;
  EXPECT_FALSE(Inked(Width("H"), 11));
  // Second line: 13 pixels lower.
  std::fill(frame.begin(), frame.end(), kBack);
  Draw("\r\nH");
  EXPECT_EQ(InkRows(), std::make_pair(16, 23));
}

TEST_F(Text, TabsAdvanceToStopsOfEightAverageWidths) {
  const int a = Width("\tx") - Width("x");
  EXPECT_GT(a, 0);
  EXPECT_EQ(a % 8, 0);
  EXPECT_EQ(Width("xx\tx"), a + Width("x"));  // to the same stop
  EXPECT_EQ(Width(std::string(40, 'W') + "\tx") % a, Width("x") % a);
}

TEST_F(Text, DrawsClippedAndTransparent) {
  Draw("Label3", 10, 0, {0, 0, 20, 8});
  int inked = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (Inked(x, y)) {
        ++inked;
        EXPECT_TRUE(x >= 10 && x < 20 && y < 8) << x << "," << y;
        EXPECT_EQ(frame[y * kW + x], kInk);  // exact colour where drawn
      }
    }
  }
  EXPECT_GT(inked, 5);
}

TEST_F(Text, Cp1252Bytes) {
  struct Row {
    unsigned char byte;
    char32_t cp;
  };
  const std::vector<Row> rows = {{0x41, U'A'},      {0x80, U'\u20AC'}, {0x85, U'\u2026'},
                                 {0x92, U'\u2019'}, {0x9F, U'\u0178'}, {0x81, 0x81},
                                 {0xA0, 0xA0},      {0xE9, U'\u00E9'}, {0xFF, 0xFF}};
  for (const Row& r : rows) EXPECT_EQ(Cp1252ToUnicode(r.byte), r.cp) << int(r.byte);
  // The euro sign and an accented capital draw something, within the line.
  Draw("\x80\xC0");
  const auto rows2 = InkRows();
  EXPECT_GE(rows2.first, 0);
  EXPECT_LT(rows2.second, 13);
}

TEST(TextDecoding, Utf8WithWindows1252ForBytesThatAreNotUtf8) {
  struct Row {
    const char* bytes;
    std::u32string characters;
  };
  const std::vector<Row> rows = {
      {"", U""},
      {"Caf\xC3\xA9", U"Caf\u00E9"},
      {"\xD0\x9F\xD1\x80", U"\u041F\u0440"},
      {"\xE2\x82\xAC\xF0\x9F\x8E\xB5", U"\u20AC\U0001F3B5"},
      {"caf\xE9", U"caf\u00E9"},                          // Latin-1 byte alone
      {"\x80\x93", U"\u20AC\u201C"},                      // stray continuation bytes
      {"\xC3", U"\u00C3"},                                // cut off at the end
      {"\xE9\x80z", U"\u00E9\u20ACz"},                    // cut off inside
      {"\xC0\xAF", U"\u00C0\u00AF"},                      // overlong "/"
      {"\xE0\x80\xAF", U"\u00E0\u20AC\u00AF"},            // overlong, three bytes
      {"\xED\xA0\x80", U"\u00ED\u00A0\u20AC"},            // a surrogate
      {"\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC"},  // above U+10FFFF
      {"\xC3\xA9\xE9", U"\u00E9\u00E9"},                  // both readings in one name
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DecodeUtf8OrCp1252(r.bytes), r.characters) << r.bytes;
  }
}

// Names as Linux writes them: each character one glyph, from the face, the
// fallback face or the missing-glyph box, advancing by its own width.
TEST_F(Text, NamesDrawOneGlyphPerCharacter) {
  using enum GlyphSource;
  struct Row {
    const char* name;
    const char* bytes;
    int width;
    std::vector<GlyphSource> sources;
  };
  const std::vector<Row> rows = {
      {"ASCII", "Lake.png", 44, {Face, Face, Face, Face, Face, Face, Face, Face}},
      {"Latin-1 accents", "Caf\xC3\xA9 \xC3\x9C", 33, {Face, Face, Face, Face, Face, Face}},
      {"Cyrillic",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
       36,
       {Face, Face, Face, Face, Face, Face}},
      {"fallback only",
       "A\xCE\xA9"
       "B",
       22,
       {Face, Fallback, Face}},
      {"in no face", "\xCD\xB8\xCD\xB8", 22, {Missing, Missing}},
      {"not UTF-8", "Caf\xE9 \xDC", 33, {Face, Face, Face, Face, Face, Face}},
      {"empty", "", 0, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<PlacedGlyph> glyphs = text.Layout(r.bytes, font);
    std::vector<GlyphSource> sources;
    int pen = 0;
    for (const PlacedGlyph& g : glyphs) {
      sources.push_back(g.source);
      EXPECT_EQ(g.x, pen);
      EXPECT_GT(g.advance, 0);
      pen += g.advance;
    }
    EXPECT_EQ(sources, r.sources);
    EXPECT_EQ(Width(r.bytes), pen);
    EXPECT_EQ(Width(r.bytes), r.width);
  }

  // The fallback's capital stands on the face's baseline, like "H", in the text's
  // one colour.
  Draw("\xCE\xA9");
  EXPECT_EQ(InkRows(), std::make_pair(3, 10));
  for (std::uint32_t p : frame) EXPECT_TRUE(p == kBack || p == kInk) << std::hex << p;
}

}  // namespace
}  // namespace fw::ui
