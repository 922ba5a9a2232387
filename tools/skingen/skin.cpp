/*
 * Paints the window picture, the lit variants of its controls, a knob, a strip of letters and an
 * icon, all by calculation. DrawArtwork drives the work: the fixed surroundings go onto one base
 * image, the unlit controls onto a copy of it, and each lit control onto a fresh copy that is then
 * cropped. The helpers share one pattern, in which a mask from a distance function or from a font
 * is filled by Paint and given depth by Relief and ApplyShade. Steps blend over what is already
 * there, so shadows come before the shapes that cast them. Variation comes from Hash and Fbm with
 * fixed seeds, so it repeats exactly.
 */
#include "tools/skingen/skin.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "tools/skingen/layout.h"
#include "tools/skingen/text.h"

namespace fw::skingen {
namespace {

namespace L = layout;

// The three faces are created together in DrawArtwork and handed down by reference, so the drawing
// functions share them instead of creating their own.
struct Fonts {
  Font sans{"DejaVu Sans:bold"};
  Font condensed{"DejaVu Sans Condensed:bold"};
  Font serif{"DejaVu Serif:bold"};
};

const Color kBlack{0, 0, 0};
const Color kWhite = Rgb(255, 255, 255);
const Color kGoldLight = Rgb(255, 240, 176);
const Color kGold = Rgb(238, 180, 64);
const Color kGoldDark = Rgb(140, 78, 14);
const Color kSteelHi = Rgb(214, 222, 236);
const Color kEdgeDark = Rgb(8, 9, 12);
const Color kRecess = Rgb(20, 22, 27);
const Color kLabel = Rgb(178, 186, 200);

Color Brushed(int x, int y, Color base, int seed) {
  // Dividing x by 80 but y by 1.2 makes the noise change slowly along a row and quickly between
  // rows, which reads as horizontal brush marks. Together with the grain the factor stays between
  // about 0.835 and 1.145.
  float streak = Fbm(x / 80.f, y / 1.2f, seed, 4);
  float grain = Hash(x, y, seed + 7);
  return base * (0.86f + 0.26f * streak + 0.05f * (grain - 0.5f));
}

// Gold as a polished bar: bright at the top, a dark band below the middle and a
// warm reflection near the bottom.
Color GoldRamp(float t) {
  // Callers derive t from a row and a nominal height, so parts that overhang give values outside 0
  // to 1. As an example of the ramp, t 0.525 is halfway from gold to dark gold.
  t = std::clamp(t, 0.f, 1.f);
  if (t < 0.45f) return Mix(kGoldLight, kGold, t / 0.45f);
  if (t < 0.6f) return Mix(kGold, kGoldDark, (t - 0.45f) / 0.15f);
  return Mix(kGoldDark, Rgb(232, 170, 70), (t - 0.6f) / 0.4f);
}

// Runs draw on a copy of the picture and keeps only what it drew inside the
// rectangle, so that a control can never spill onto its neighbours.
void DrawClipped(Image& img, Rect r, const std::function<void(Image&)>& draw) {
  Image copy = img;
  // The callback has to paint on the image it is given. Anything it painted straight onto img
  // inside r would be overwritten by the loop below, and outside r it would stay.
  draw(copy);
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), img.Height()); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.Right(), img.Width()); ++x) {
      img.At(x, y) = copy.At(x, y);
    }
  }
}

// Light lines on the lit sides and dark ones on the others; raised or sunken.
void Bevel(Image& img, Rect r, int width, float strength, bool raised) {
  for (int i = 0; i < width; ++i) {
    // Strength falls linearly from the outer ring inwards: with width 2 and strength 1 the rings
    // get 1 and 0.5 before the light and dark weights.
    float a = strength * (1.f - static_cast<float>(i) / width);
    Color first = raised ? kSteelHi : kEdgeDark;
    Color second = raised ? kEdgeDark : kSteelHi;
    float a1 = raised ? a * 0.75f : a * 0.85f;
    float a2 = raised ? a * 0.85f : a * 0.45f;
    for (int x = r.x + i; x < r.Right() - i; ++x) {
      img.Blend(x, r.y + i, first, a1);
      img.Blend(x, r.Bottom() - 1 - i, second, a2);
    }
    // The columns leave out the first and last row of the ring, which the loop above has already
    // blended; a second blend would make the corners stand out.
    for (int y = r.y + i + 1; y < r.Bottom() - i - 1; ++y) {
      img.Blend(r.x + i, y, first, a1);
      img.Blend(r.Right() - 1 - i, y, second, a2);
    }
  }
}

// For whole-pixel rectangles the pixel centres lie half a pixel from the straight sides, so
// coverage goes from 1 to 0 there without a grey row, and the anti-aliasing shows at the rounded
// corners.
Mask RoundMask(Rect r, float radius) {
  float cx = r.x + r.w / 2.f;
  float cy = r.y + r.h / 2.f;
  return ShapeMask(r.Inflated(1), [=](float x, float y) {
    return SdRoundBox(x, y, cx, cy, r.w / 2.f, r.h / 2.f, radius);
  });
}

// Has to run before the shape itself is painted, since it darkens the ground under the shape too.
// The reach is the offset plus three times blur: an offset of (2, 3) with blur 2 extends 8 pixels
// right and 9 down.
void DropShadow(Image& img, const Mask& shape, int dx, int dy, int blur, float opacity) {
  Mask s = Blur(Shifted(shape, dx, dy), blur);
  Paint(
      img, s,
      [](int, int) {
        return Color{0, 0, 0};
      },
      opacity);
}

// A raised metal plate with rounded corners and a soft bevel.
void Plate(Image& img, Rect r, float radius, Color top, Color bottom, int seed,
           bool shadow = true) {
  Mask m = RoundMask(r, radius);
  if (shadow) DropShadow(img, m, 2, 3, 2, 0.55f);
  Paint(img, m, [&](int x, int y) {
    // The ramp reaches exactly 1 on the last row, and the max keeps a plate of one row from
    // dividing by zero.
    float t = static_cast<float>(y - r.y) / std::max(1, r.h - 1);
    return Brushed(x, y, Mix(top, bottom, t), seed);
  });
  // The blur turns the mask's hard step into a slope that Relief can measure. The middle of the
  // plate is level and gets no shade, and the clip keeps the bevel off the surroundings.
  ApplyShade(img, Relief(Blur(m, 1), 1.6f), &m);
  Mask edge = ShapeMask(r.Inflated(2), [&](float x, float y) {
    float d = SdRoundBox(x, y, r.x + r.w / 2.f, r.y + r.h / 2.f, r.w / 2.f, r.h / 2.f, radius);
    // Turns the distance into a line one pixel wide just inside the outline, covering d from -1 to
    // 0. Recess subtracts 0.5 instead and gets its line just outside, from 0 to 1.
    return std::fabs(d + 0.5f) - 0.5f;
  });
  Paint(
      img, edge, [](int, int) { return kEdgeDark; }, 0.7f);
}

// A sunken well: dark fill, shadow under its upper rim, light on the lower rim.
void Recess(Image& img, Rect r, float radius, Color top, Color bottom, float depth = 1.f) {
  Mask m = RoundMask(r, radius);
  Paint(img, m, [&](int x, int y) {
    float t = static_cast<float>(y - r.y) / std::max(1, r.h - 1);
    return Mix(top, bottom, t) * (0.96f + 0.08f * Hash(x, y, 5));
  });
  Mask inner = Shifted(m, 2, 3);
  // The blurred copy has moved right and down, so subtracting it leaves coverage along the top and
  // left, where the rim would cast its shadow.
  Mask shadow = Subtract(m, Blur(inner, 2));
  Paint(
      img, shadow, [](int, int) { return kBlack; }, 0.8f * depth);
  // The lip around the well catches the light on its lower and right side.
  Mask rim = ShapeMask(r.Inflated(2), [&](float x, float y) {
    float d = SdRoundBox(x, y, r.x + r.w / 2.f, r.y + r.h / 2.f, r.w / 2.f, r.h / 2.f, radius);
    return std::fabs(d - 0.5f) - 0.5f;
  });
  const Rect& ra = rim.Area();
  for (int y = ra.y; y < ra.Bottom(); ++y) {
    for (int x = ra.x; x < ra.Right(); ++x) {
      float v = rim.Get(x, y);
      if (v <= 0) continue;
      // Tells which side of the diagonal from lower left to upper right the pixel is on. In a well
      // 100 wide and 20 high, the bottom middle (50, 19) gives 2900 against 2000 and is lit; the
      // top middle (50, 0) gives 1000 and is dark.
      bool lower = (x - r.x) * static_cast<float>(r.h) + (y - r.y) * static_cast<float>(r.w) >
                   static_cast<float>(r.w) * r.h;
      img.Blend(x, y, lower ? kSteelHi : kEdgeDark, v * (lower ? 0.35f : 0.6f) * depth);
    }
  }
}

void Rivet(Image& img, float cx, float cy, float r) {
  // The box leaves about three pixels around the circle, so the fraction lost in the casts cannot
  // cut into its soft edge. At cx 224 and r 4 it spans columns 217 to 231.
  Mask m = ShapeMask({static_cast<int>(cx - r - 3), static_cast<int>(cy - r - 3),
                      static_cast<int>(2 * r + 7), static_cast<int>(2 * r + 7)},
                     [=](float x, float y) { return SdCircle(x, y, cx, cy, r); });
  DropShadow(img, m, 1, 1, 1, 0.6f);
  Paint(img, m, [&](int x, int y) {
    float dx = (x + 0.5f - cx) / r;
    float dy = (y + 0.5f - cy) / r;
    // The sum dx + dy grows toward the lower right. On the rim at (-0.7, -0.7) lit is about 0.99,
    // and on the opposite side about 0.11.
    float lit = std::clamp(0.55f - 0.45f * (dx + dy) * 0.7f, 0.f, 1.f);
    return Mix(Rgb(40, 44, 52), Rgb(200, 208, 222), lit);
  });
  float hx = cx - r * 0.35f;
  float hy = cy - r * 0.35f;
  Mask spec =
      ShapeMask(m.Area(), [=](float x, float y) { return SdCircle(x, y, hx, hy, r * 0.3f); });
  Paint(
      img, Blur(spec, 1), [](int, int) { return kWhite; }, 0.6f);
}

// Text centred on (cx, cy) by its capital height.
Mask CenteredText(const Font& f, const std::string& s, int px, float cx, float cy,
                  float spacing = 0.f) {
  float w = f.Measure(s, px, spacing);
  float cap = f.CapHeight(px);
  // The baseline goes half a capital height below cy, so descenders do not push the text up. Both
  // positions are rounded to whole pixels: a cap of 11 around cy 50 puts the baseline at 56.
  return f.Render(s, px, std::round(cx - w / 2.f), std::round(cy + cap / 2.f), spacing);
}

// Letters that stand out of the plate: a dark shadow below right, a faint light
// above left and the face in a soft vertical ramp.
void EmbossedLabel(Image& img, const Mask& text, Rect box, Color face) {
  // The shifted copies go down first and the face covers their middle, leaving thin dark and light
  // rims around the strokes.
  Paint(
      img, Shifted(text, 1, 1), [](int, int) { return Rgb(6, 7, 10); }, 0.85f);
  Paint(
      img, Shifted(text, -1, -1), [](int, int) { return kSteelHi; }, 0.18f);
  Paint(img, text, [&](int, int y) {
    float t = static_cast<float>(y - box.y) / std::max(1, box.h);
    // Brightness runs from 1.12 at the top of box to 0.82 at its bottom, so box should span the
    // rows of the letters rather than those of the whole button.
    return face * (1.12f - 0.3f * t);
  });
}

// Letters lit from within: a warm halo, then the gold face with a pale core.
void GlowingLabel(Image& img, const Mask& text, Rect box, Rect clip) {
  Mask halo = Blur(text, 2);
  Mask fade(clip);
  for (int y = clip.y; y < clip.Bottom(); ++y) {
    for (int x = clip.x; x < clip.Right(); ++x) {
      // The distance to the nearest side of the clip fades the glow: zero on the outermost ring,
      // full from four pixels in. The cropped lit picture therefore shows no hard edge of light
      // against the skin around it.
      int d = std::min({x - clip.x, clip.Right() - 1 - x, y - clip.y, clip.Bottom() - 1 - y});
      fade.At(x, y) = halo.Get(x, y) * std::clamp(d / 4.f, 0.f, 1.f);
    }
  }
  AddLight(img, fade, Rgb(255, 140, 30), 0.9f);
  Paint(
      img, Shifted(text, 1, 1), [](int, int) { return Rgb(60, 24, 0); }, 0.7f);
  Paint(img, text, [&](int, int y) {
    float t = static_cast<float>(y - box.y) / std::max(1, box.h);
    // The pale core lasts until t 0.3 and the full gold is reached at t 0.925.
    return Mix(Rgb(255, 250, 215), Rgb(255, 196, 70), std::clamp((t - 0.3f) * 1.6f, 0.f, 1.f));
  });
}

// The face of a push button that fills its rectangle exactly.
void ButtonFace(Image& img, Rect r, bool lit, int seed) {
  Color top = lit ? Rgb(134, 128, 118) : Rgb(96, 104, 120);
  Color bottom = lit ? Rgb(82, 70, 54) : Rgb(46, 51, 61);
  FillRect(img, r, [&](int x, int y) {
    float t = static_cast<float>(y - r.y) / std::max(1, r.h - 1);
    Color c = Brushed(x, y, Mix(top, bottom, t), seed);
    if (lit) {
      // A warm light from the middle of the button.
      float dx = (x + 0.5f - (r.x + r.w / 2.f)) / (r.w / 2.f);
      float dy = (y + 0.5f - (r.y + r.h / 2.f)) / (r.h / 2.f);
      // The light is strongest in the middle and falls off as an ellipse. At the middle of the
      // left or right side 0.2 of it is left, and in the corners the sum goes below zero and is
      // cut to none.
      float g = std::max(0.f, 1.f - (dx * dx * 0.8f + dy * dy * 0.9f));
      c = c + Rgb(90, 60, 20) * (g * 0.55f);
    }
    return c;
  });
  // A gloss on the upper half.
  for (int y = r.y + 2; y < r.y + r.h / 2; ++y) {
    float a = 0.10f * (1.f - static_cast<float>(y - r.y) / (r.h / 2.f));
    for (int x = r.x + 2; x < r.Right() - 2; ++x) img.Blend(x, y, kWhite, a);
  }
  Bevel(img, r, 2, lit ? 1.f : 0.9f, true);
  // A second pass over the outermost ring sharpens the border, after the first has faded across
  // two rings.
  Bevel(img, r, 1, 0.8f, true);
}

void MenuButton(Image& img, const Fonts& f, Rect r, const std::string& label, bool lit) {
  DrawClipped(img, r, [&](Image& c) {
    // Adding r.x to the seed gives neighbouring buttons different brush marks. Both states use the
    // same seed, so the metal grain stays put when a button lights up.
    ButtonFace(c, r, lit, 31 + r.x);
    Mask text = CenteredText(f.sans, label, 15, r.x + r.w / 2.f, r.y + r.h / 2.f, 2.f);
    Rect box{r.x, r.y + r.h / 2 - 6, r.w, 12};
    if (lit) {
      GlowingLabel(c, text, box, r);
    } else {
      EmbossedLabel(c, text, box, kLabel);
    }
  });
}

enum class Symbol { kPrev, kPlay, kPause, kStop, kNext };

Mask SymbolMask(Symbol s, Rect r) {
  float cx = r.x + r.w / 2.f;
  float cy = r.y + r.h / 2.f;
  // The tip is at x1 and the upright side at x0, so passing x1 smaller than x0 turns the triangle
  // to the left, as the previous symbol does.
  auto tri = [](float x0, float x1, float cy, float h) {
    return std::vector<float>{x0, cy - h, x1, cy, x0, cy + h};
  };
  // Taking the smallest of several distances joins the parts into one shape, so the bars and
  // triangles of a symbol share a single mask.
  return ShapeMask(r, [=](float x, float y) {
    switch (s) {
      case Symbol::kPlay:
        return SdPolygon(x, y, tri(cx - 5.f, cx + 6.f, cy, 6.5f));
      case Symbol::kPause:
        return std::min(SdRoundBox(x, y, cx - 3.5f, cy, 2.f, 6.5f, 0.5f),
                        SdRoundBox(x, y, cx + 3.5f, cy, 2.f, 6.5f, 0.5f));
      case Symbol::kStop:
        return SdRoundBox(x, y, cx, cy, 6.f, 6.f, 1.f);
      case Symbol::kPrev:
        return std::min({SdRoundBox(x, y, cx - 9.f, cy, 1.5f, 6.f, 0.3f),
                         SdPolygon(x, y, tri(cx + 0.5f, cx - 7.f, cy, 6.f)),
                         SdPolygon(x, y, tri(cx + 8.5f, cx + 1.f, cy, 6.f))});
      case Symbol::kNext:
        return std::min({SdRoundBox(x, y, cx + 9.f, cy, 1.5f, 6.f, 0.3f),
                         SdPolygon(x, y, tri(cx - 0.5f, cx + 7.f, cy, 6.f)),
                         SdPolygon(x, y, tri(cx - 8.5f, cx - 1.f, cy, 6.f))});
    }
    // Far outside any shape, so a value without a case gives an empty mask.
    return 1e9f;
  });
}

void TransportButton(Image& img, Rect r, Symbol s, bool lit) {
  DrawClipped(img, r, [&](Image& c) {
    // The top row stays the well's dark floor: the title line's last row runs along it.
    const Rect face{r.x, r.y + 1, r.w, r.h - 1};
    ButtonFace(c, face, lit, 57 + r.x);
    Mask m = SymbolMask(s, face);
    Rect box{face.x, face.y + face.h / 2 - 7, face.w, 14};
    if (lit) {
      // The glow is limited by r rather than by face. Its fade is zero on the first row of r,
      // which is the row that has to stay dark.
      GlowingLabel(c, m, box, r);
    } else {
      EmbossedLabel(c, m, box, kLabel);
    }
  });
}

// An arrow button of a scroll bar; up or down.
void ArrowButton(Image& img, Rect r, bool up) {
  ButtonFace(img, r, false, 77 + r.y);
  float cx = r.x + r.w / 2.f;
  float cy = r.y + r.h / 2.f;
  // Scaled by the shorter side: for a 16x16 button h is 4.16, and the arrow is about 10.8 wide and
  // 6.7 high. That leaves room for the shifted copies of the label inside the button, so no
  // clipping is used here.
  float h = std::min(r.w, r.h) * 0.26f;
  std::vector<float> pts =
      up ? std::vector<float>{cx - h * 1.3f, cy + h * 0.7f, cx + h * 1.3f, cy + h * 0.7f, cx,
                              cy - h * 0.9f}
         : std::vector<float>{cx - h * 1.3f, cy - h * 0.7f, cx + h * 1.3f, cy - h * 0.7f, cx,
                              cy + h * 0.9f};
  Mask m = ShapeMask(r, [&](float x, float y) { return SdPolygon(x, y, pts); });
  EmbossedLabel(img, m, {r.x, r.y + 3, r.w, r.h - 6}, Rgb(226, 190, 110));
}

void Background(Image& img) {
  FillRect(img, {0, 0, L::kWidth, L::kHeight}, [](int x, int y) {
    float t = y / static_cast<float>(L::kHeight);
    Color base = Mix(Rgb(80, 88, 104), Rgb(44, 49, 60), t);
    float dx = (x - 512) / 760.f;
    float dy = (y - 40) / 640.f;
    // A pool of light centred on (512, 40) that fades out 760 pixels to the side and 640 down, so
    // (512, 680) receives none of it.
    float light = std::max(0.f, 1.f - (dx * dx + dy * dy));
    // Broad cloudy patina so that the metal does not look like a flat fill.
    float patina = Fbm(x / 140.f, y / 140.f, 3, 4);
    base = base * (0.8f + 0.3f * light) * (0.9f + 0.2f * patina);
    return Brushed(x, y, base, 11);
  });
  Bevel(img, {0, 0, L::kWidth, L::kHeight}, 3, 0.9f, true);
}

void Header(Image& img, const Fonts& f) {
  Rect band{150, 10, 724, 86};
  Recess(img, band, 10, Rgb(8, 9, 14), Rgb(20, 22, 32));
  // Three pixels smaller than the band, so the bars and stars painted through it stay clear of the
  // rim and its shadow.
  Mask well = RoundMask(band.Inflated(-3), 8);
  // Raster bars and a starfield behind the logo, as in the intros of the time.
  const float kBars[][2] = {{30.f, 5.f}, {52.f, 7.f}, {74.f, 5.f}};
  Mask field(band);
  for (int y = band.y; y < band.Bottom(); ++y) {
    for (int x = band.x; x < band.Right(); ++x) field.At(x, y) = well.Get(x, y);
  }
  Paint(img, field, [&](int x, int y) {
    // Reads the pixel that is about to be replaced. That works without a copy because the shader
    // runs before the blend and touches no other pixel.
    Color c = img.At(x, y);
    float edge = std::clamp(std::min(x - band.x, band.Right() - x) / 120.f, 0.f, 1.f);
    for (const auto& bar : kBars) {
      float d = (y + 0.5f - bar[0]) / bar[1];
      float k = std::exp(-d * d) * 0.5f * edge;
      c = c + Rgb(40, 70, 150) * k;
    }
    return c;
  });
  for (int i = 0; i < 140; ++i) {
    // The second argument of Hash picks separate numbers for the column, row and brightness of
    // star i. Hash stays below 1, so the largest column is 150 + 8 + 707 = 865, inside the band
    // that ends at 874.
    int x = band.x + 8 + static_cast<int>(Hash(i, 1, 71) * (band.w - 16));
    int y = band.y + 6 + static_cast<int>(Hash(i, 2, 71) * (band.h - 12));
    float b = Hash(i, 3, 71);
    // Squaring b makes faint stars more common than bright ones: b 0.5 gives an opacity of 0.4375
    // where well is full.
    img.Blend(x, y, Rgb(200, 215, 255), well.Get(x, y) * (0.25f + 0.75f * b * b));
    if (b > 0.92f) {
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        img.Blend(x + dx, y + dy, Rgb(160, 180, 255), well.Get(x, y) * 0.35f);
      }
    }
  }

  const std::string logo = "FERNWICK";
  const int px = 62;
  const float cy = 53.f;
  const float spacing = 3.f;
  const float halfWidth = f.serif.Measure(logo, px, spacing) / 2.f;
  // Thin gold rules either side of the logo, ending in a diamond.
  for (int side = 0; side < 2; ++side) {
    // The inner end stops 26 pixels short of the measured logo, so the rules follow the text if it
    // changes. The outer ends are both 336 pixels from the centre at 512.
    float inner = side == 0 ? 512.f - halfWidth - 26.f : 512.f + halfWidth + 26.f;
    float outer = side == 0 ? 176.f : 848.f;
    float x0 = std::min(inner, outer);
    float x1 = std::max(inner, outer);
    for (int k = -1; k <= 1; k += 2) {
      float y = cy + k * 4.f;
      Mask line = ShapeMask(
          {static_cast<int>(x0) - 2, static_cast<int>(y) - 3, static_cast<int>(x1 - x0) + 4, 6},
          [=](float x, float yy) { return SdSegment(x, yy, x0, y, x1, y, 0.6f); });
      Paint(img, line, [&](int x, int) {
        // Runs from 0 at the outer end to 1 at the logo on both sides, because numerator and
        // denominator change sign together. The square keeps the outer part dim for longer.
        float t = (x - outer) / (inner - outer);
        return GoldRamp(0.25f) * (0.15f + 0.85f * t * t);
      });
    }
    float dx = side == 0 ? inner + 12.f : inner - 12.f;
    // The summed offsets times 0.7071 give the distance from the centre at right angles to a
    // slanted side. The limit of 4.5 puts the points about 6.4 pixels out.
    Mask diamond = ShapeMask(
        {static_cast<int>(dx) - 8, static_cast<int>(cy) - 8, 16, 16},
        [=](float x, float y) { return (std::fabs(x - dx) + std::fabs(y - cy)) * 0.7071f - 4.5f; });
    Paint(img, diamond, [&](int, int y) { return GoldRamp((y - (cy - 6.f)) / 12.f); });
  }

  Mask text = CenteredText(f.serif, logo, px, 512.f, cy, spacing);
  float cap = f.serif.CapHeight(px);
  float top = cy - cap / 2.f;
  // A warm haze behind the letters lifts them off the dark well.
  AddLight(img, Blur(text, 6), Rgb(120, 70, 10), 0.55f);
  DropShadow(img, text, 3, 4, 2, 0.9f);
  // A dark outline keeps the gold apart from the background.
  Paint(img, Blur(text, 1), [](int, int) { return Rgb(26, 12, 0); });
  Paint(img, text, [&](int x, int y) {
    // Measured from the top of the capitals over their height, so the dark band of the ramp
    // crosses the letters at the same level whatever the font's metrics are.
    Color c = GoldRamp((y - top) / cap);
    return c * (0.92f + 0.12f * Fbm(x / 6.f, y / 6.f, 91, 2));
  });
  // A wider blur than on the plates carries the slope further into the strokes, so the letters
  // look domed rather than flat with a cut edge.
  ApplyShade(img, Relief(Blur(text, 2), 2.4f), &text, Rgb(255, 252, 230), 1.f);
  // Glints on the upper edges of the letters.
  Mask glint = Subtract(text, Shifted(text, 0, 2));
  // The mask is the text minus a copy two pixels lower, which leaves the top two rows of
  // horizontal strokes.
  Paint(
      img, glint, [](int, int) { return kWhite; }, 0.4f);
  // A four-pointed sparkle on the logo's first letter.
  float sx = 512.f - halfWidth + 10.f;
  float sy = top + 3.f;
  // Two thin crossed diamonds, joined by the min. With 4, 0.5 and 5 an arm reaches 10 pixels out
  // and is 1.25 pixels to either side at the centre, which the box of 25 pixels holds.
  Mask sparkle = ShapeMask({static_cast<int>(sx) - 12, static_cast<int>(sy) - 12, 25, 25},
                           [=](float x, float y) {
                             float ax = std::fabs(x - sx);
                             float ay = std::fabs(y - sy);
                             return std::min(ax * 4.f + ay * 0.5f, ay * 4.f + ax * 0.5f) - 5.f;
                           });
  Paint(
      img, Blur(sparkle, 1), [](int, int) { return kWhite; }, 0.9f);
}

void MenuStrip(Image& img) {
  Recess(img, {236, 102, 462, 46}, 5, Rgb(10, 11, 14), Rgb(22, 24, 30));
  // The strip spans columns 236 to 697, so the rivets sit on the bare metal just beyond its ends.
  for (float x : {224.f, 710.f}) Rivet(img, x, 125.f, 4.f);
}

void Viewer(Image& img) {
  Rect well{160, 148, 721, 528};
  Recess(img, well, 6, Rgb(20, 22, 27), Rgb(28, 31, 38));
  Rect v = L::kViewer;
  // A gold hairline inlaid around the screen.
  Rect inlay = v.Inflated(4);
  Mask line = ShapeMask(inlay.Inflated(2), [&](float x, float y) {
    float d = SdRoundBox(x, y, inlay.x + inlay.w / 2.f, inlay.y + inlay.h / 2.f, inlay.w / 2.f,
                         inlay.h / 2.f, 3.f);
    return std::fabs(d + 0.5f) - 0.5f;
  });
  Paint(
      img, line, [&](int, int y) { return GoldRamp(0.1f + 0.5f * (y - inlay.y) / inlay.h); },
      0.75f);
  // On a rectangle two pixels larger than the viewer a bevel of width 2 lies wholly outside it, so
  // the black fill that follows leaves the frame intact.
  Bevel(img, v.Inflated(2), 2, 0.8f, false);
  FillRect(img, v, kBlack);

  // The page scroll bar: a groove with two arrow buttons and a slot.
  Rect groove{857, 156, 23, 498};
  Recess(img, groove, 3, Rgb(12, 13, 16), Rgb(20, 22, 27));
  // The slot is one pixel wider than the knob on both sides: columns 862 to 873 around a knob of
  // width 10 at 863. It runs from row 177 to 635, two pixels clear of either arrow.
  Rect slot{L::kPageThumbX - 1, L::kPageUp.Bottom() + 2, 12,
            L::kPageDown.y - L::kPageUp.Bottom() - 4};
  FillRect(img, slot, [](int x, int y) { return Rgb(6, 7, 9) * (0.9f + 0.2f * Hash(x, y, 8)); });
  Bevel(img, slot, 1, 0.9f, false);
  for (int y = slot.y + 8; y < slot.Bottom() - 4; y += 20) {
    img.Blend(slot.x + slot.w / 2, y, Rgb(90, 96, 110), 0.5f);
  }
  ArrowButton(img, L::kPageUp, true);
  ArrowButton(img, L::kPageDown, false);
}

void FileList(Image& img, const Fonts& f) {
  Mask label = CenteredText(f.condensed, "FILES", 10, 950.f, 130.f, 3.f);
  EmbossedLabel(img, label, {882, 125, 136, 10}, kLabel);
  Rect box = L::kListBox;
  Recess(img, box, 4, Rgb(8, 9, 12), Rgb(18, 20, 26));
  // Faint scan lines, one per text line, as on a monitor of the time.
  for (int i = 0; i < 10; ++i) {
    // The rows start at 166 and end at 283, 13 apart, which keeps the last one above the bottom of
    // the box at 291.
    int y = 154 + 13 * i + 12;
    for (int x = box.x + 4; x < box.Right() - 3; ++x) img.Blend(x, y, Rgb(60, 70, 90), 0.12f);
  }
  Rect bar{1000, 144, 20, 147};
  Recess(img, bar, 3, Rgb(12, 13, 16), Rgb(20, 22, 27));
  // Same arrangement as the page slot but with one pixel between slot and arrows: rows 165 to 272
  // between an arrow ending at 163 and one starting at 274.
  Rect slot{L::kListThumbX - 1, L::kListUp.Bottom() + 1, 12,
            L::kListDown.y - L::kListUp.Bottom() - 2};
  FillRect(img, slot, [](int x, int y) { return Rgb(6, 7, 9) * (0.9f + 0.2f * Hash(x, y, 9)); });
  Bevel(img, slot, 1, 0.9f, false);
  ArrowButton(img, L::kListUp, true);
  ArrowButton(img, L::kListDown, false);
}

void Dots(Image& img, bool lit) {
  Rect r = L::kDots;
  DrawClipped(img, r, [&](Image& c) {
    for (int i = 0; i < 3; ++i) {
      // Centres at 12, 34.5 and 57 leave 12 pixels at both ends of the 69 pixel rectangle.
      float cx = r.x + 12.f + i * 22.5f;
      float cy = r.y + 12.f;
      Mask socket = ShapeMask(r, [=](float x, float y) { return SdCircle(x, y, cx, cy, 7.f); });
      Paint(c, socket, [](int, int) { return Rgb(10, 11, 14); });
      // A negative gain turns the relief inside out: the upper left goes dark and the lower right
      // light, so the socket looks hollow.
      ApplyShade(c, Relief(Blur(socket, 1), -1.5f), &socket);
      Mask led = ShapeMask(r, [=](float x, float y) { return SdCircle(x, y, cx, cy, 4.6f); });
      if (lit) {
        Mask halo = ShapeMask(r, [=](float x, float y) { return SdCircle(x, y, cx, cy, 9.f); });
        AddLight(c, Blur(halo, 2), Rgb(255, 120, 10), 0.35f);
      }
      Paint(c, led, [&](int x, int y) {
        // The brightest point is moved one pixel up and left of the centre, in line with the light
        // on the rest of the skin.
        float d = std::hypot(x + 0.5f - (cx - 1.f), y + 0.5f - (cy - 1.f)) / 5.f;
        return lit ? Mix(Rgb(255, 250, 200), Rgb(255, 150, 20), std::clamp(d, 0.f, 1.f))
                   : Mix(Rgb(110, 76, 30), Rgb(40, 24, 8), std::clamp(d, 0.f, 1.f));
      });
      Mask spec = ShapeMask(
          r, [=](float x, float y) { return SdCircle(x, y, cx - 1.6f, cy - 1.8f, 1.3f); });
      Paint(
          c, spec, [](int, int) { return kWhite; }, lit ? 0.9f : 0.45f);
    }
  });
}

float RabbitSdf(float x, float y) {
  const float ox = L::kRabbit.x;
  const float oy = L::kRabbit.y;
  auto X = [&](float v) { return ox + v; };
  auto Y = [&](float v) { return oy + v; };
  float body = SdEllipse(x, y, X(42), Y(58), 24, 17, -0.15f);
  float haunch = SdEllipse(x, y, X(32), Y(60), 15, 15, 0.f);
  float chest = SdEllipse(x, y, X(60), Y(56), 11, 13, 0.3f);
  float head = SdEllipse(x, y, X(68), Y(38), 12, 10.5f, -0.2f);
  float snout = SdEllipse(x, y, X(78), Y(42), 6, 5, 0.f);
  float ear1 = SdEllipse(x, y, X(60), Y(20), 4.5f, 14, -0.45f);
  float ear2 = SdEllipse(x, y, X(68), Y(19), 4.8f, 14.5f, -0.15f);
  float foot = SdEllipse(x, y, X(40), Y(73), 15, 4.5f, 0.f);
  float paw = SdEllipse(x, y, X(66), Y(71), 6, 4, 0.f);
  float tail = SdCircle(x, y, X(16), Y(56), 6.5f);
  // The smallest distance merges the parts into one silhouette, so the body gets a single relief
  // without seams where ellipses overlap. The coordinates are relative to the corner of kRabbit,
  // so the figure moves with the layout.
  return std::min({body, haunch, chest, head, snout, ear1, ear2, foot, paw, tail});
}

void Rabbit(Image& img, bool lit) {
  Rect r = L::kRabbit;
  DrawClipped(img, r, [&](Image& c) {
    const float ox = r.x;
    const float oy = r.y;
    Mask body = ShapeMask(r, RabbitSdf);
    Mask ground = ShapeMask(r, [=](float x, float y) {
      return SdEllipse(x, y, ox + 48.f, oy + 77.f, 38.f, 3.5f, 0.f);
    });
    Paint(
        c, Blur(ground, 2), [](int, int) { return kBlack; }, 0.6f);
    if (lit) {
      Mask halo = Blur(body, 3);
      Mask fade(r);
      for (int y = r.y; y < r.Bottom(); ++y) {
        for (int x = r.x; x < r.Right(); ++x) {
          // The left side gets three extra pixels because the rectangle starts at the window's
          // first column, where no skin lies beyond for the glow to blend into. The fade is 0.6
          // there and starts from 0 on the other sides.
          int d = std::min({x - r.x + 3, r.Right() - 1 - x, y - r.y, r.Bottom() - 1 - y});
          fade.At(x, y) = halo.Get(x, y) * std::clamp(d / 5.f, 0.f, 1.f);
        }
      }
      AddLight(c, fade, Rgb(255, 150, 40), 0.8f);
    } else {
      DropShadow(c, body, 2, 3, 2, 0.7f);
    }
    Color hi = lit ? Rgb(255, 246, 220) : Rgb(214, 218, 226);
    Color lo = lit ? Rgb(190, 140, 80) : Rgb(110, 116, 128);
    Paint(c, body, [&](int x, int y) {
      float t = (y - oy) / r.h;
      // Stretching the noise more in y than in x makes short upright strands.
      float fur = Fbm(x / 2.f, y / 5.f, 17, 2);
      return Mix(hi, lo, t * 0.8f) * (0.9f + 0.15f * fur);
    });
    ApplyShade(c, Relief(Blur(body, 3), 3.f), &body, kWhite, 1.f);
    // The inner ear and the eye.
    Mask inner = ShapeMask(r, [=](float x, float y) {
      return std::min(SdEllipse(x, y, ox + 60.5f, oy + 21, 1.6f, 10, -0.45f),
                      SdEllipse(x, y, ox + 68.5f, oy + 20, 1.8f, 10.5f, -0.15f));
    });
    Paint(
        c, inner, [&](int, int) { return lit ? Rgb(255, 150, 120) : Rgb(150, 110, 118); }, 0.8f);
    Mask eye =
        ShapeMask(r, [=](float x, float y) { return SdCircle(x, y, ox + 71, oy + 35, 2.2f); });
    Paint(c, eye, [](int, int) { return Rgb(16, 10, 12); });
    Mask glint = ShapeMask(
        r, [=](float x, float y) { return SdCircle(x, y, ox + 70.3f, oy + 34.2f, 0.8f); });
    Paint(c, glint, [](int, int) { return kWhite; });
    Mask nose = ShapeMask(
        r, [=](float x, float y) { return SdCircle(x, y, ox + 83.2f, oy + 40.5f, 1.4f); });
    Paint(c, nose, [](int, int) { return Rgb(180, 90, 100); });
  });
}

void Ladybird(Image& img) {
  Rect r = L::kLadybird;
  float cx = r.x + 12.5f;
  float cy = r.y + 13.5f;
  Mask shell =
      ShapeMask(r, [=](float x, float y) { return SdEllipse(x, y, cx, cy, 9.5f, 10.f, 0.f); });
  Mask head =
      ShapeMask(r, [=](float x, float y) { return SdEllipse(x, y, cx, cy - 9.f, 5.5f, 4.f, 0.f); });
  // One shadow for the joined outline; casting two would darken the ground twice where head and
  // shell overlap.
  DropShadow(img, Union(shell, head), 1, 2, 1, 0.7f);
  // Legs.
  for (int i = 0; i < 3; ++i) {
    for (int s = -1; s <= 1; s += 2) {
      // The three legs on a side start five rows apart, and their outer ends point 2.5 up, level
      // and 2.5 down. They are painted before the shell, which hides the inner ends.
      float y0 = cy - 4.f + i * 5.f;
      Mask leg = ShapeMask(r, [=](float x, float y) {
        return SdSegment(x, y, cx + s * 6.f, y0, cx + s * 11.5f, y0 + (i - 1) * 2.5f, 0.6f);
      });
      Paint(img, leg, [](int, int) { return Rgb(10, 10, 10); });
    }
  }
  Paint(img, head, [](int, int) { return Rgb(14, 14, 16); });
  Mask eyes = ShapeMask(r, [=](float x, float y) {
    return std::min(SdCircle(x, y, cx - 2.5f, cy - 10.f, 1.f),
                    SdCircle(x, y, cx + 2.5f, cy - 10.f, 1.f));
  });
  Paint(img, eyes, [](int, int) { return Rgb(240, 240, 240); });
  Paint(img, shell, [&](int x, int y) {
    float d = std::hypot(x + 0.5f - (cx - 3.f), y + 0.5f - (cy - 4.f)) / 14.f;
    return Mix(Rgb(255, 70, 40), Rgb(120, 6, 4), std::clamp(d, 0.f, 1.f));
  });
  Mask spots = ShapeMask(r, [=](float x, float y) {
    // The line down the middle divides the wings. The spots in the table are offsets from the
    // centre followed by a radius, and join the line through the min.
    float d = SdSegment(x, y, cx, cy - 10.f, cx, cy + 10.f, 0.55f);
    const float p[][3] = {{-4.5f, -3.f, 2.f}, {4.5f, -3.f, 2.f}, {-5.f, 3.5f, 1.8f},
                          {5.f, 3.5f, 1.8f},  {-2.f, 7.f, 1.3f}, {2.f, 7.f, 1.3f}};
    for (const auto& s : p) d = std::min(d, SdCircle(x, y, cx + s[0], cy + s[1], s[2]));
    return d;
  });
  // Taking the smaller coverage cuts the spots and the line off at the shell's edge. Writing
  // through At needs both masks to have the same area, which holds because both are made from r.
  Mask spotsIn = shell;
  const Rect& a = spots.Area();
  for (int y = a.y; y < a.Bottom(); ++y) {
    for (int x = a.x; x < a.Right(); ++x)
      spotsIn.At(x, y) = std::min(shell.Get(x, y), spots.Get(x, y));
  }
  Paint(img, spotsIn, [](int, int) { return Rgb(12, 8, 8); });
  Mask spec = ShapeMask(
      r, [=](float x, float y) { return SdEllipse(x, y, cx - 4.f, cy - 4.5f, 2.6f, 1.6f, -0.6f); });
  Paint(
      img, Blur(spec, 1), [](int, int) { return kWhite; }, 0.8f);
}

void LeftColumn(Image& img, const Fonts& f) {
  Rect plate{14, 148, 134, 452};
  Plate(img, plate, 8, Rgb(88, 96, 112), Rgb(52, 58, 70), 41);
  // With the columns 26 and 136 this puts the rivets 12 pixels in from the plate's sides in both
  // directions.
  for (float y : {160.f, 588.f}) {
    Rivet(img, 26.f, y, 3.5f);
    Rivet(img, 136.f, y, 3.5f);
  }
  // Vent slots.
  for (int i = 0; i < 9; ++i) {
    Rect slot{36, 188 + i * 14, 90, 6};
    Recess(img, slot, 3, Rgb(6, 7, 9), Rgb(14, 15, 19), 0.8f);
  }
  // A medallion with the magazine's initial.
  float cx = 81.f;
  float cy = 420.f;
  // The absolute distance minus 5 makes a band ten pixels wide, from radius 35 to 45. The disc
  // painted below has radius 35 and so fills the opening up to the band.
  Mask ring = ShapeMask({31, 370, 100, 100}, [=](float x, float y) {
    return std::fabs(SdCircle(x, y, cx, cy, 40.f)) - 5.f;
  });
  DropShadow(img, ring, 2, 3, 2, 0.7f);
  Paint(img, ring, [&](int, int y) { return GoldRamp((y - (cy - 45.f)) / 90.f); });
  ApplyShade(img, Relief(Blur(ring, 2), 2.5f), &ring);
  Mask disc =
      ShapeMask({41, 380, 80, 80}, [=](float x, float y) { return SdCircle(x, y, cx, cy, 35.f); });
  Paint(img, disc, [](int x, int y) {
    return Rgb(16, 18, 24) * (0.9f + 0.2f * Fbm(x / 8.f, y / 8.f, 23, 2));
  });
  // Shaded as a hollow while the ring is raised, and done before the letter is painted so that the
  // letter keeps its own relief.
  ApplyShade(img, Relief(Blur(disc, 2), -1.5f), &disc);
  Mask letter = CenteredText(f.serif, "F", 44, cx, cy, 0.f);
  DropShadow(img, letter, 2, 2, 1, 0.8f);
  Paint(img, letter, [&](int, int y) { return GoldRamp((y - (cy - 16.f)) / 32.f); });
  ApplyShade(img, Relief(Blur(letter, 1), 2.f), &letter);
  Mask caption = CenteredText(f.condensed, "DISK MAGAZINE", 10, cx, 500.f, 1.5f);
  EmbossedLabel(img, caption, {14, 495, 134, 10}, kLabel);
  Mask year = CenteredText(f.condensed, "MMV", 10, cx, 516.f, 3.f);
  EmbossedLabel(img, year, {14, 511, 134, 10}, Rgb(220, 180, 100));
}

void RightColumn(Image& img, const Fonts& f) {
  Rect plate{884, 322, 130, 330};
  Plate(img, plate, 8, Rgb(84, 92, 108), Rgb(50, 56, 68), 43);
  for (float y : {334.f, 640.f}) {
    Rivet(img, 896.f, y, 3.5f);
    Rivet(img, 1002.f, y, 3.5f);
  }
  // A speaker grille of round holes.
  float cx = 949.f;
  float cy = 470.f;
  Recess(img, {899, 362, 100, 220}, 8, Rgb(24, 26, 32), Rgb(34, 37, 45));
  for (int row = 0; row < 17; ++row) {
    for (int col = 0; col < 8; ++col) {
      // Odd rows are shifted by half the spacing for a staggered pattern. Their eighth hole would
      // be at 996, past the limit of 992, so they have seven holes and even rows have eight,
      // ending at 990.
      float x = 906.f + col * 12.f + (row % 2) * 6.f;
      float y = 372.f + row * 12.f;
      if (x > 992.f) continue;
      Mask hole = ShapeMask({static_cast<int>(x) - 5, static_cast<int>(y) - 5, 11, 11},
                            [=](float px, float py) { return SdCircle(px, py, x, y, 3.2f); });
      Paint(img, hole, [](int, int) { return Rgb(3, 3, 4); });
      ApplyShade(img, Relief(Blur(hole, 1), -1.2f), &hole);
    }
  }
  (void)cx;
  (void)cy;
  Mask caption = CenteredText(f.condensed, "AUDIO", 10, 949.f, 605.f, 3.f);
  EmbossedLabel(img, caption, {884, 600, 130, 10}, kLabel);
}

// The title line's band and the transport strip's well as one sunken shape, so that the
// whole height of the title, descenders included, stands on the dark floor and no rim
// runs under it. Lit like Recess: shadow under the upper rim, light on the lower one.
void TitleAndTransportWell(Image& img) {
  const Rect band = L::kTitleBand;
  const Rect strip = L::kTransportWell;
  const auto sd = [&](float x, float y) {
    // The smaller of the two distances is the outline of both boxes together. The band ends at row
    // 695 and the strip begins at 691, so they overlap and no inner edge remains to get a rim.
    return std::min(SdRoundBox(x, y, band.x + band.w / 2.f, band.y + band.h / 2.f, band.w / 2.f,
                               band.h / 2.f, 4.f),
                    SdRoundBox(x, y, strip.x + strip.w / 2.f, strip.y + strip.h / 2.f,
                               strip.w / 2.f, strip.h / 2.f, 4.f));
  };
  // The band's width is enough for both, since the strip's columns 386 to 638 lie within 250 to
  // 773. The height is 723 - 676 = 47, so the ramp runs over the joined depth.
  const Rect area{band.x, band.y, band.w, strip.Bottom() - band.y};
  Mask m = ShapeMask(area.Inflated(1), sd);
  Paint(img, m, [&](int x, int y) {
    float t = static_cast<float>(y - area.y) / (area.h - 1);
    return Mix(Rgb(4, 5, 7), Rgb(18, 20, 25), t) * (0.96f + 0.08f * Hash(x, y, 5));
  });
  Paint(
      img, Subtract(m, Blur(Shifted(m, 2, 3), 2)), [](int, int) { return kBlack; }, 0.8f);
  Mask rim = ShapeMask(area.Inflated(2),
                       [&](float x, float y) { return std::fabs(sd(x, y) - 0.5f) - 0.5f; });
  const Rect& ra = rim.Area();
  for (int y = ra.y; y < ra.Bottom(); ++y) {
    for (int x = ra.x; x < ra.Right(); ++x) {
      float v = rim.Get(x, y);
      if (v <= 0) continue;
      // Which way the edge faces: down or right catches the light.
      float px = x + 0.5f, py = y + 0.5f;
      // The differences estimate the direction in which the distance grows, that is, outward.
      // Below the band the vertical part is about +2 and the edge is lit, above it about -2 and
      // dark. The diagonal test in Recess would not suit this outline, which has inner corners.
      bool lower = sd(px + 1.f, py) - sd(px - 1.f, py) + sd(px, py + 1.f) - sd(px, py - 1.f) > 0;
      img.Blend(x, y, lower ? kSteelHi : kEdgeDark, v * (lower ? 0.35f : 0.6f));
    }
  }
}

void Console(Image& img, const Fonts& f) {
  // A seam between the body and the footer plate.
  for (int x = 4; x < L::kWidth - 4; ++x) {
    // A dark row with a light one under it reads as a groove. It starts four columns in to stay
    // off the three-pixel bevel of the window.
    img.Blend(x, 733, kEdgeDark, 0.7f);
    img.Blend(x, 734, kSteelHi, 0.25f);
  }
  TitleAndTransportWell(img);
  Mask footer =
      CenteredText(f.condensed, "FERNWICK  \xb7  DISK MAGAZINE  \xb7  2005", 10, 512.f, 748.f, 2.f);
  EmbossedLabel(img, footer, {300, 743, 424, 10}, Rgb(150, 158, 172));
  for (float x : {180.f, 844.f}) Rivet(img, x, 748.f, 3.5f);
}

// The buttons in their lit or unlit state, one element at a time.
enum class Element {
  kAscii,
  kMusic,
  kHires,
  kInfo,
  kRabbit,
  kPrev,
  kPlay,
  kPause,
  kStop,
  kNext,
  kDots
};

// Both states of a control go through the same function and rectangle and differ in the flag
// alone. A new control needs a case here as well as a row in kElements, because DrawArtwork walks
// that table.
void DrawElement(Image& img, const Fonts& f, Element e, bool lit) {
  switch (e) {
    case Element::kAscii:
      return MenuButton(img, f, L::kAscii, "ASCII", lit);
    case Element::kMusic:
      return MenuButton(img, f, L::kMusic, "MUSIC", lit);
    case Element::kHires:
      return MenuButton(img, f, L::kHires, "HIRES", lit);
    case Element::kInfo:
      return MenuButton(img, f, L::kInfo, "INFO", lit);
    case Element::kRabbit:
      return Rabbit(img, lit);
    case Element::kPrev:
      return TransportButton(img, L::kPrev, Symbol::kPrev, lit);
    case Element::kPlay:
      return TransportButton(img, L::kPlay, Symbol::kPlay, lit);
    case Element::kPause:
      return TransportButton(img, L::kPause, Symbol::kPause, lit);
    case Element::kStop:
      return TransportButton(img, L::kStop, Symbol::kStop, lit);
    case Element::kNext:
      return TransportButton(img, L::kNext, Symbol::kNext, lit);
    case Element::kDots:
      return Dots(img, lit);
  }
}

// The rectangle must be the one DrawElement uses for the same element, since DrawArtwork crops the
// lit picture with it; a mismatch would cut the button or shift it.
struct ElementInfo {
  Element element;
  const char* file;
  Rect rect;
};

constexpr ElementInfo kElements[] = {
    {Element::kAscii, "ascii_lit.jpg", L::kAscii},    {Element::kMusic, "music_lit.jpg", L::kMusic},
    {Element::kHires, "hires_lit.jpg", L::kHires},    {Element::kInfo, "info_lit.jpg", L::kInfo},
    {Element::kRabbit, "rabbit_lit.jpg", L::kRabbit}, {Element::kPrev, "prev_lit.jpg", L::kPrev},
    {Element::kPlay, "play_lit.jpg", L::kPlay},       {Element::kPause, "pause_lit.jpg", L::kPause},
    {Element::kStop, "stop_lit.jpg", L::kStop},       {Element::kNext, "next_lit.jpg", L::kNext},
    {Element::kDots, "dots_lit.jpg", L::kDots},
};

Image Knob() {
  Image k(L::kKnobWidth, L::kKnobHeight);
  FillRect(k, {0, 0, k.Width(), k.Height()}, [&](int x, int y) {
    // Lit like a cylinder across its width.
    float u = (x + 0.5f) / k.Width();
    // The sine gives the round body and the last term dims the right side. The first of ten
    // columns gets about 0.63, the middle is clamped to 1 and the last gets about 0.41.
    float shade = 0.55f + 0.6f * std::sin(u * std::numbers::pi_v<float>) - 0.25f * u;
    return Mix(Rgb(120, 70, 12), Rgb(255, 214, 120), std::clamp(shade, 0.f, 1.f)) *
           (0.95f + 0.1f * Hash(x, y, 61));
  });
  // The dark row and the light one below it form a ridge. Steps of three leave an untouched row
  // between the pairs.
  for (int y : {5, 8, 11}) {
    for (int x = 2; x < k.Width() - 2; ++x) {
      k.Blend(x, y, Rgb(60, 30, 0), 0.7f);
      k.Blend(x, y + 1, Rgb(255, 240, 190), 0.35f);
    }
  }
  Bevel(k, {0, 0, k.Width(), k.Height()}, 1, 1.f, true);
  return k;
}

Image GlyphStrip(const Fonts& f) {
  // One less than 26 cells of 16, so the last cell has 15 columns.
  Image strip(415, 16, kBlack);
  const int px = 16;
  const Font& font = f.condensed;
  float cap = font.CapHeight(px);
  float baseline = std::round(8.f + cap / 2.f);
  for (int i = 0; i < 26; ++i) {
    std::string s(1, static_cast<char>('A' + i));
    int cell = 16 * i;
    // Letters keep to the first 14 columns and their shadow to 15: the strip cuts
    // the last column of Z, and every cell should look alike.
    float w = font.Measure(s, px);
    Mask m = font.Render(s, px, std::round(cell + (14.f - w) / 2.f), baseline);
    Mask face({cell, 0, 14, 16});
    for (int y = 0; y < 16; ++y) {
      // Copying into a narrower mask trims a wide letter at 14 columns. For Z the cell starts at
      // 400, the face ends at 413 and its shadow at 414, the strip's last column.
      for (int x = cell; x < cell + 14; ++x) face.At(x, y) = m.Get(x, y);
    }
    Paint(
        strip, Shifted(face, 1, 1), [](int, int) { return Rgb(90, 40, 0); }, 0.8f);
    Paint(strip, face, [&](int, int y) { return GoldRamp((y - (baseline - cap)) / cap); });
  }
  return strip;
}

Image Icon(const Fonts& f) {
  Image icon(32, 32);
  FillRect(icon, {0, 0, 32, 32}, [](int x, int y) {
    return Brushed(x, y, Mix(Rgb(96, 104, 122), Rgb(40, 45, 56), y / 31.f), 5);
  });
  Bevel(icon, {0, 0, 32, 32}, 2, 1.f, true);
  Mask letter = CenteredText(f.serif, "F", 26, 16.f, 16.f);
  Paint(
      icon, Shifted(letter, 1, 1), [](int, int) { return Rgb(10, 5, 0); }, 0.9f);
  // The ramp covers rows 6 to 26, roughly where a letter of this size stands in the 32 rows;
  // beyond them GoldRamp holds its end colours.
  Paint(icon, letter, [](int, int y) { return GoldRamp((y - 6) / 20.f); });
  return icon;
}

}  // namespace

Artwork DrawArtwork() {
  Fonts fonts;
  Image base(L::kWidth, L::kHeight);
  // Has to come first, since it writes the full area and would wipe out anything painted before
  // it.
  Background(base);
  Header(base, fonts);
  MenuStrip(base);
  Viewer(base);
  FileList(base, fonts);
  LeftColumn(base, fonts);
  RightColumn(base, fonts);
  Console(base, fonts);
  Ladybird(base);

  Artwork art;
  // Copied before any control is painted, so base stays free of them. The lit versions add light
  // to the ground, and over an unlit control they would pick up its colours and shadows.
  art.skin = base;
  for (const ElementInfo& e : kElements) DrawElement(art.skin, fonts, e.element, false);
  for (const ElementInfo& e : kElements) {
    // Each lit picture is drawn on the same ground as its unlit twin, so that
    // whatever it shows around its button is exactly what the skin shows there.
    Image withLit = base;
    DrawElement(withLit, fonts, e.element, true);
    // The entries follow the order of kElements, and the crop gives the picture exactly the size
    // of the control's rectangle.
    art.lit.push_back({e.file, e.rect, withLit.Crop(e.rect)});
  }
  art.knob = Knob();
  art.glyphs = GlyphStrip(fonts);
  art.icon = Icon(fonts);
  return art;
}

}  // namespace fw::skingen
