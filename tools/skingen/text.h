// Lettering for the skin: FreeType glyphs rendered into coverage masks.
#pragma once

#include <memory>
#include <string>

#include "tools/skingen/canvas.h"

namespace fw::skingen {

class Font {
 public:
  // pattern is a fontconfig pattern such as "DejaVu Sans:bold". Throws
  // std::runtime_error when no font file of that family is installed, so that a
  // machine with other fonts never silently produces different artwork.
  explicit Font(const std::string& pattern);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Width in pixels of text at the pixel size, with extra spacing between letters.
  float Measure(const std::string& text, int pixelSize, float spacing = 0.f) const;
  // Coverage of the text with its baseline at (x, baseline).
  Mask Render(const std::string& text, int pixelSize, float x, float baseline,
              float spacing = 0.f) const;
  // The height of a capital letter at the pixel size, for vertical centring.
  float CapHeight(int pixelSize) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fw::skingen
