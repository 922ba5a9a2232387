// Text-art pages: UTF-8 text rendered in the page font as a palette picture
// 640 pixels wide, light glyphs on black, like an 80-column text screen.
//
// Markup inside the text chooses colours from the 16 text-screen colours:
//   {F}   foreground F (one hex digit, 0-9 A-F)
//   {FB}  foreground F on background B
//   {}    back to light grey on black
//   {{    a literal "{"
// A colour holds until it is changed, across lines. Tabs advance to the next
// multiple of eight columns. Every other character must be in the page font.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "tools/picgen/image_io.h"

namespace fw::pagegen {

inline constexpr int kPageColumns = 80;
inline constexpr int kPageWidth = 640;

// Black, blue, green, cyan, red, magenta, brown, light grey, dark grey, then
// the bright forms of blue to white.
extern const std::array<std::uint32_t, 16> kTextColours;

struct PageOptions {
  // Blank text rows above and below the text.
  int margin_rows = 1;
};

// Errors name the line and column: "line 4, column 81: ...".
class PageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The page is (lines + 2 * margin_rows) * 16 pixels tall; a final line break
// does not start another line.
picgen::IndexedImage RenderPage(std::string_view text, const PageOptions& options = {});

}  // namespace fw::pagegen
