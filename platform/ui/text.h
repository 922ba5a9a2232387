// Text drawing in the Tahoma-compatible face at an 11-pixel em, glyph by glyph
// (no kerning, no ligatures), as the window's text elements draw it.
//
// The face is a real Tahoma when fontconfig knows the family "Tahoma" exactly,
// otherwise Debian fonts-wine's /usr/share/wine/fonts/tahoma.ttf. Texts are
// 8-bit Windows-1252 strings. Lines are (pixel height + 2) apart with the
// baseline at line top + pixel height; "\r\n", a lone "\r" or a lone "\n" breaks
// a line and a break at the very end adds no line. Tabs advance to the next stop
// of 8 average character widths from the line's start. With prefix processing on
// (text elements), "&" is not drawn but underlines the next character with a
// 1-pixel line just below the baseline, and "&&" draws one "&".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "element.h"

namespace fw::ui {

struct TextSize {
  int width = 0;
  int height = 0;
};

class TextRenderer {
 public:
  TextRenderer();  // finds and opens the face; throws std::runtime_error when none is found
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Size of a whole text: the widest line (sum of glyph advances), and
  // (line pitch) x (number of lines).
  TextSize Measure(std::string_view text, const Font& font, bool prefix = true);
  // Draws into a 0x00RRGGBB frame with the first line's top-left at window
  // position x,y, clipped to clip. Each line is aligned within boxWidth pixels
  // from x (Left ignores boxWidth).
  void Draw(std::string_view text, const Font& font, std::uint32_t colour, std::uint32_t* frame,
            int stride, const Rect& clip, int x, int y, bool prefix = true,
            Alignment align = Alignment::Left, int boxWidth = 0);
  // Distance between line tops.
  static int LinePitch(const Font& font) { return font.pixelHeight + 2; }
  // The path of the face in use (for the README and diagnostics).
  const std::string& FacePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The Unicode code point that Windows-1252 gives a byte.
char32_t Cp1252ToUnicode(unsigned char byte);

}  // namespace fw::ui
