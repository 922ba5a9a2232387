// Text drawing in the Tahoma-compatible face at an 11-pixel em, glyph by glyph
// (no kerning, no ligatures), as the window's text elements draw it.
//
// The face is a real Tahoma when fontconfig knows the family "Tahoma" exactly, otherwise Debian
// fonts-wine's /usr/share/wine/fonts/tahoma.ttf. Texts are UTF-8, as Linux names files; bytes that
// are not valid UTF-8 are read as Windows-1252, one character per byte (see DecodeUtf8OrCp1252).
// A character the face lacks comes from a fallback face at the same pixel size (DejaVu Sans, or
// the face fontconfig offers for that character), on the same baseline and with its own advance;
// a character no installed face has is drawn as the face's missing-glyph box. At 11 pixels every
// glyph is drawn in two colours.
//
// Lines are (pixel height + 2) apart with the baseline at line top + pixel height; "\r\n", a
// lone "\r" or a lone "\n" breaks a line and a break at the very end adds no line. Tabs advance
// to the next stop of 8 average character widths from the line's start. With prefix processing
// on (text elements), "&" is not drawn but underlines the next character with a 1-pixel line just
// below the baseline, and "&&" draws one "&".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "element.h"

namespace fw::ui {

struct TextSize {
  int width = 0;
  int height = 0;
};

// Where a drawn character's glyph comes from.
enum class GlyphSource { Face, Fallback, Missing };

// One drawn character of a laid-out text.
struct PlacedGlyph {
  char32_t character = 0;
  int line = 0;
  int x = 0;  // pen position from the line's start
  int advance = 0;
  GlyphSource source = GlyphSource::Face;
  bool underlined = false;  // by an "&" before it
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
  // The characters a text draws, in order, with their places; "&" prefixes,
  // tabs and line breaks draw nothing and are not listed.
  std::vector<PlacedGlyph> Layout(std::string_view text, const Font& font, bool prefix = true);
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

// The characters of a text read as UTF-8. Where the bytes at a place do not
// form a valid UTF-8 sequence (a stray or missing continuation byte, an
// overlong form, a surrogate, a code point above U+10FFFF), the first of them is
// read as Windows-1252 and reading goes on with the next byte, so a name copied
// raw from old Windows media reads as it did there.
std::u32string DecodeUtf8OrCp1252(std::string_view text);

// How many bytes, from `at`, DecodeUtf8OrCp1252 reads as one character (0 at or
// past the end); the character goes to *character when asked. Cutting a text
// only where this says keeps every character whole.
std::size_t CharacterLength(std::string_view text, std::size_t at, char32_t* character = nullptr);

}  // namespace fw::ui
