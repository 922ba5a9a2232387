/*
 * Turns marked-up text into a palette picture in two passes. Layout reads the text once, carrying
 * the current colours along, and produces lines of cells; it refuses what cannot be drawn.
 * RenderPage then sizes the picture from the number of lines and paints cell by cell, writing
 * colour indexes rather than colours. It relies on Layout having checked the width and the glyphs,
 * so both checks must stay ahead of the painting.
 */
#include "tools/pagegen/page.h"

#include <string>
#include <vector>

#include "tools/pagegen/font.h"

namespace fw::pagegen {

// Indexed by the markup's hex digit, so the order is part of the text format: {4} selects
// 0xFFAA0000, red.
const std::array<std::uint32_t, 16> kTextColours = {
    0xFF000000u, 0xFF0000AAu, 0xFF00AA00u, 0xFF00AAAAu, 0xFFAA0000u, 0xFFAA00AAu,
    0xFFAA5500u, 0xFFAAAAAAu, 0xFF555555u, 0xFF5555FFu, 0xFF55FF55u, 0xFF55FFFFu,
    0xFFFF5555u, 0xFFFF55FFu, 0xFFFFFF55u, 0xFFFFFFFFu};

namespace {

constexpr std::uint8_t kDefaultForeground = 7;
constexpr std::uint8_t kDefaultBackground = 0;

// The colours are indexes into kTextColours, and RenderPage copies them into the picture
// unchanged.
struct Cell {
  char32_t character = U' ';
  std::uint8_t foreground = kDefaultForeground;
  std::uint8_t background = kDefaultBackground;
};

[[noreturn]] void Fail(int line, int column, const std::string& what) {
  throw PageError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                  what);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string CodePointName(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Splits the text into lines of cells, applying the markup.
std::vector<std::vector<Cell>> Layout(std::string_view text) {
  // One line exists from the start, so lines.back() is valid throughout the loop.
  std::vector<std::vector<Cell>> lines(1);
  std::uint8_t foreground = kDefaultForeground, background = kDefaultBackground;
  int line_number = 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Columns count cells, not bytes, so markup and multi-byte characters do not shift the
    // position in an error.
    const int column = static_cast<int>(lines.back().size()) + 1;
    const char c = text[pos];
    if (c == '\n') {
      ++pos;
      // A line is opened only if text follows the break: "a\n" has one line, "a\n\n" has two.
      if (pos < text.size()) lines.emplace_back();
      ++line_number;
      continue;
    }
    if (c == '\r') {
      ++pos;
      continue;
    }
    if (c == '{') {
      if (pos + 1 < text.size() && text[pos + 1] == '{') {
        lines.back().push_back({U'{', foreground, background});
        pos += 2;
        continue;
      }
      const std::size_t close = text.find('}', pos);
      const std::string_view inside = close == std::string_view::npos
                                          ? text.substr(pos + 1)
                                          : text.substr(pos + 1, close - pos - 1);
      if (close == std::string_view::npos || inside.size() > 2 ||
          inside.find('\n') != inside.npos) {
        Fail(line_number, column, "\"{\" starts no colour; write \"{{\" for the character itself");
      }
      if (inside.empty()) {
        foreground = kDefaultForeground;
        background = kDefaultBackground;
      } else {
        const int f = HexDigit(inside[0]);
        // A single digit keeps the current background: after {1F}, {2} means 2 on F.
        const int b = inside.size() == 2 ? HexDigit(inside[1]) : background;
        if (f < 0 || b < 0) {
          Fail(line_number, column,
               "colour \"{" + std::string(inside) + "}\" is not one or two hex digits");
        }
        foreground = static_cast<std::uint8_t>(f);
        background = static_cast<std::uint8_t>(b);
      }
      pos = close + 1;
      continue;
    }
    char32_t character = 0;
    if (!DecodeUtf8(text, pos, character)) Fail(line_number, column, "the text is not valid UTF-8");
    if (character == U'\t') {
      // At least one space is written: from 5 cells a tab goes to 8, from 8 to 16.
      do {
        lines.back().push_back({U' ', foreground, background});
      } while (lines.back().size() % 8 != 0);
    } else {
      // RenderPage dereferences FindGlyph's result without a test, which this check makes valid.
      if (FindGlyph(character) == nullptr) {
        Fail(line_number, column, "the page font has no glyph for " + CodePointName(character));
      }
      lines.back().push_back({character, foreground, background});
    }
    if (lines.back().size() > kPageColumns) {
      Fail(line_number, kPageColumns + 1, "the line is wider than the page's 80 columns");
    }
  }
  // An empty text or a lone line break counts as no lines, so with a margin of 0 RenderPage
  // reports an empty page.
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

}  // namespace

picgen::IndexedImage RenderPage(std::string_view text, const PageOptions& options) {
  if (options.margin_rows < 0) throw PageError("the margin cannot be negative");
  const std::vector<std::vector<Cell>> lines = Layout(text);
  const int rows = static_cast<int>(lines.size()) + 2 * options.margin_rows;
  if (rows == 0) throw PageError("the page is empty");
  picgen::IndexedImage page(kPageWidth, rows * kCellHeight,
                            std::vector<std::uint32_t>(kTextColours.begin(), kTextColours.end()));
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const int top = (static_cast<int>(row) + options.margin_rows) * kCellHeight;
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      const Cell& cell = lines[row][col];
      const GlyphRows& glyph = *FindGlyph(cell.character);
      const int left = static_cast<int>(col) * kCellWidth;
      for (int y = 0; y < kCellHeight; ++y) {
        for (int x = 0; x < kCellWidth; ++x) {
          const bool ink = (glyph[y] & (0x80 >> x)) != 0;
          page.At(left + x, top + y) = ink ? cell.foreground : cell.background;
        }
      }
    }
  }
  return page;
}

}  // namespace fw::pagegen
