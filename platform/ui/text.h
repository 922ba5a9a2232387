// Text drawing in the Tahoma-compatible face at an 11-pixel em, glyph by glyph
// (no kerning, no ligatures), as the window's text elements draw it.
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

  // Size of a whole text: the widest line, and (line pitch) x (number of lines).
  TextSize Measure(std::string_view text, const Font& font);
  // Draws into a 0x00RRGGBB frame at window position x,y, clipped to clip.
  void Draw(std::string_view text, const Font& font, std::uint32_t colour, std::uint32_t* frame,
            int stride, const Rect& clip, int x, int y);
  // The path of the face in use (for the README and diagnostics).
  const std::string& FacePath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace fw::ui
