/*
 * Turns single-line text into coverage masks and measures it, using fontconfig to locate a font
 * and FreeType to rasterise it. Constructing a Font resolves the pattern to a file and opens its
 * face, or throws. Measuring and rendering then share that one face, so each sets the pixel size
 * itself before loading glyphs. Hinting is off throughout, which keeps measured and drawn widths
 * consistent. Text is taken byte by byte, each byte being one character code, so multi-byte UTF-8
 * sequences are not decoded.
 */
#include "tools/skingen/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace fw::skingen {

struct Font::State {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

namespace {

std::string FindFontFile(const std::string& pattern) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) throw std::runtime_error("bad font pattern: " + pattern);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  std::string wantedFamily;
  FcChar8* fam = nullptr;
  // The name is copied because fam points into pat, which is destroyed just below.
  if (FcPatternGetString(pat, FC_FAMILY, 0, &fam) == FcResultMatch) {
    wantedFamily = reinterpret_cast<const char*>(fam);
  }
  FcPatternDestroy(pat);
  if (!match) throw std::runtime_error("no font for " + pattern);
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  std::string path;
  std::string gotFamily;
  bool familyFound = false;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    path = reinterpret_cast<const char*>(file);
  }
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    std::string name = reinterpret_cast<const char*>(family);
    if (i == 0) gotFamily = name;
    if (name == wantedFamily) familyFound = true;
  }
  FcPatternDestroy(match);
  // Release fontconfig's caches; the generator looks up only a few fonts.
  FcFini();
  // Fontconfig returns its nearest match even when the requested family is absent, so a path alone
  // proves nothing. The match may list several family names, and one equal to the wanted name is
  // enough.
  if (path.empty() || !familyFound) {
    throw std::runtime_error("font not installed: " + pattern + " (got " + gotFamily + ")");
  }
  return path;
}

}  // namespace

Font::Font(const std::string& pattern) : state_(std::make_unique<State>()) {
  std::string path = FindFontFile(pattern);
  if (FT_Init_FreeType(&state_->library) != 0) throw std::runtime_error("FreeType init failed");
  if (FT_New_Face(state_->library, path.c_str(), 0, &state_->face) != 0) {
    // The destructor does not run when a constructor throws, so the library is released here.
    FT_Done_FreeType(state_->library);
    throw std::runtime_error("cannot open font " + path);
  }
}

Font::~Font() {
  // The face belongs to the library and must go first.
  FT_Done_Face(state_->face);
  FT_Done_FreeType(state_->library);
}

float Font::Measure(const std::string& text, int pixelSize, float spacing) const {
  FT_Set_Pixel_Sizes(state_->face, 0, pixelSize);
  float w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (FT_Load_Char(state_->face, static_cast<unsigned char>(text[i]),
                     FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0) {
      continue;
    }
    w += state_->face->glyph->advance.x / 64.f;
    // Spacing goes between letters only: three advances of 10 with spacing 2 give 34, not 36.
    if (i + 1 < text.size()) w += spacing;
  }
  return w;
}

// Takes the height of 'H' in pixels, converted from 1/64 units; if it cannot be loaded, 0.7 of the
// size stands in, such as 14 for 20.
float Font::CapHeight(int pixelSize) const {
  FT_Set_Pixel_Sizes(state_->face, 0, pixelSize);
  if (FT_Load_Char(state_->face, 'H', FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0)
    return pixelSize * 0.7f;
  return state_->face->glyph->metrics.height / 64.f;
}

Mask Font::Render(const std::string& text, int pixelSize, float x, float baseline,
                  float spacing) const {
  FT_Face face = state_->face;
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  float width = Measure(text, pixelSize, spacing);
  // Leaves a margin around the text for overhanging glyphs. With size 10, x 20.5, baseline 30 and
  // width 42.3, the area starts at 10, 10 and is 72 by 30.
  Rect area{static_cast<int>(std::floor(x)) - pixelSize,
            static_cast<int>(std::floor(baseline)) - pixelSize * 2,
            static_cast<int>(width) + pixelSize * 3, pixelSize * 3};
  Mask m(area);
  float pen = x;
  for (unsigned char ch : text) {
    // The fractional pen position goes into the outline so letters sit on exact
    // sub-pixel positions rather than being snapped one by one.
    float fx = pen - std::floor(pen);
    float fy = baseline - std::floor(baseline);
    // FreeType's y axis points up, hence the minus: a baseline of 30.25 gives -16, a quarter pixel
    // down.
    FT_Vector delta{static_cast<FT_Pos>(std::lround(fx * 64)),
                    static_cast<FT_Pos>(std::lround(-fy * 64))};
    FT_Set_Transform(face, nullptr, &delta);
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    int ox = static_cast<int>(std::floor(pen)) + g->bitmap_left;
    int oy = static_cast<int>(std::floor(baseline)) - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row) {
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        int px = ox + static_cast<int>(col);
        int py = oy + static_cast<int>(row);
        if (!area.Contains(px, py)) continue;
        float v = g->bitmap.buffer[row * g->bitmap.pitch + col] / 255.f;
        // Where glyphs overlap the larger coverage wins, so sums cannot exceed full coverage.
        m.At(px, py) = std::max(m.At(px, py), v);
      }
    }
    FT_Set_Transform(face, nullptr, nullptr);
    // This load overwrites the glyph slot, so it must follow the bitmap copy.
    FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING);
    pen += face->glyph->advance.x / 64.f + spacing;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return m;
}

}  // namespace fw::skingen
