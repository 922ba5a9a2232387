// Floating-point drawing surfaces for the skin generator.
//
// Everything is drawn in linear-ish float RGB and only quantised when written
// out, so that stacked gradients, reliefs and glows do not band. Shapes are
// described by signed distance functions (negative inside) and turned into
// anti-aliased coverage masks; reliefs are computed from blurred masks lit from
// the upper left, which gives the bevel-and-emboss look of the era.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fw::skingen {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
};

inline Color operator+(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Color operator-(Color a, Color b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Color operator*(Color a, float k) {
  return {a.r * k, a.g * k, a.b * k};
}
inline Color operator*(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Color Mix(Color a, Color b, float t) {
  return a + (b - a) * t;
}
inline Color Rgb(int r, int g, int b) {
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int Right() const { return x + w; }
  int Bottom() const { return y + h; }
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  Rect Inflated(int d) const { return {x - d, y - d, w + 2 * d, h + 2 * d}; }
};

// A float coverage or height field placed at a position on the canvas. Reads
// outside its rectangle give zero.
class Mask {
 public:
  Mask() = default;
  explicit Mask(Rect area) : area_(area), values_(static_cast<std::size_t>(area.w) * area.h, 0.f) {}

  const Rect& Area() const { return area_; }
  float Get(int x, int y) const {
    if (!area_.Contains(x, y)) return 0.f;
    return values_[static_cast<std::size_t>(y - area_.y) * area_.w + (x - area_.x)];
  }
  float& At(int x, int y) {
    return values_[static_cast<std::size_t>(y - area_.y) * area_.w + (x - area_.x)];
  }

 private:
  Rect area_;
  std::vector<float> values_;
};

class Image {
 public:
  Image() = default;
  Image(int width, int height, Color fill = {})
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Color& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Color At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  void Blend(int x, int y, Color c, float alpha) {
    if (!Inside(x, y) || alpha <= 0.f) return;
    Color& p = At(x, y);
    p = Mix(p, c, std::min(alpha, 1.f));
  }
  Image Crop(Rect r) const;
  // Quantised to 8-bit RGB triplets, rows top to bottom.
  std::vector<std::uint8_t> ToRgb8() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Color> pixels_;
};

// Deterministic value noise in [0, 1).
float Hash(int x, int y, int seed);
float Noise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves);

// Coverage from a signed distance: one pixel of anti-aliasing across the edge.
template <typename Sdf>
Mask ShapeMask(Rect area, Sdf sdf) {
  Mask m(area);
  for (int y = area.y; y < area.Bottom(); ++y) {
    for (int x = area.x; x < area.Right(); ++x) {
      float d = sdf(x + 0.5f, y + 0.5f);
      m.At(x, y) = std::clamp(0.5f - d, 0.f, 1.f);
    }
  }
  return m;
}

// Paints shader(x, y) through the mask's coverage.
template <typename Shader>
void Paint(Image& img, const Mask& m, Shader shader, float opacity = 1.f) {
  const Rect& a = m.Area();
  for (int y = std::max(a.y, 0); y < std::min(a.Bottom(), img.Height()); ++y) {
    for (int x = std::max(a.x, 0); x < std::min(a.Right(), img.Width()); ++x) {
      float cov = m.Get(x, y) * opacity;
      if (cov > 0.f) img.Blend(x, y, shader(x, y), cov);
    }
  }
}

template <typename Shader>
void FillRect(Image& img, Rect r, Shader shader) {
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), img.Height()); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.Right(), img.Width()); ++x) {
      img.At(x, y) = shader(x, y);
    }
  }
}

inline void FillRect(Image& img, Rect r, Color c) {
  FillRect(img, r, [c](int, int) { return c; });
}

Mask RectMask(Rect r);
// Three box passes approximate a Gaussian; the result grows by 3 * radius.
Mask Blur(const Mask& m, int radius);
Mask Shifted(const Mask& m, int dx, int dy);
Mask Union(const Mask& a, const Mask& b);
Mask Subtract(const Mask& a, const Mask& b);
Mask Scaled(const Mask& m, float k);

// Signed shading of a height field lit from the upper left: positive on slopes
// facing the light, negative on those facing away.
Mask Relief(const Mask& height, float gain);
// Brightens where shade > 0 and darkens where shade < 0, only where clip covers
// (or everywhere when clip is null).
void ApplyShade(Image& img, const Mask& shade, const Mask* clip, Color light = {255, 255, 240},
                float strength = 1.f);
// Adds colour light (for glows), scaled by the mask.
void AddLight(Image& img, const Mask& m, Color c, float k = 1.f);

// Signed distance helpers.
float SdRoundBox(float px, float py, float cx, float cy, float hw, float hh, float r);
float SdCircle(float px, float py, float cx, float cy, float r);
float SdEllipse(float px, float py, float cx, float cy, float rx, float ry, float angle);
float SdSegment(float px, float py, float ax, float ay, float bx, float by, float r);
// Convex or concave polygon, points as x0, y0, x1, y1, ...
float SdPolygon(float px, float py, const std::vector<float>& pts);

}  // namespace fw::skingen
