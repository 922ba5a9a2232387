// The artwork of the program: the background skin, the lit buttons cut from it,
// the scroll thumb, the glyph strip of the category list and the icon.
#pragma once

#include <string>
#include <vector>

#include "tools/skingen/canvas.h"

namespace fw::skingen {

struct LitPicture {
  std::string file;  // for example "ascii_lit.jpg"
  Rect rect;         // where it lies on the skin
  Image image;
};

struct Artwork {
  Image skin;
  std::vector<LitPicture> lit;
  Image knob;
  Image glyphs;
  Image icon;
};

Artwork DrawArtwork();

}  // namespace fw::skingen
