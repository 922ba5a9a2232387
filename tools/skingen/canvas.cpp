/*
 * Builds and combines float masks and spends them on images as colour, shadow or light. A typical
 * path starts with coverage from a signed distance, goes through Blur and Relief to become signed
 * slopes, and ends in ApplyShade. The mask functions return new masks and leave their arguments
 * alone, while ApplyShade and AddLight change the image in place. Those two limit their loops to
 * the image because its At does no bounds check, whereas Mask::Get may be asked about any
 * position. Colours may leave the 0 to 255 range on the way and are clamped in ToRgb8.
 */
#include "tools/skingen/canvas.h"

#include <cmath>

namespace fw::skingen {

Image Image::Crop(Rect r) const {
  Image out(r.w, r.h);
  for (int y = 0; y < r.h; ++y) {
    for (int x = 0; x < r.w; ++x) {
      // Positions outside the source stay black, so the result has the requested size even when r
      // hangs over an edge.
      if (Inside(r.x + x, r.y + y)) out.At(x, y) = At(r.x + x, r.y + y);
    }
  }
  return out;
}

std::vector<std::uint8_t> Image::ToRgb8() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels_.size() * 3);
  auto q = [](float v) {
    // Clamping comes before the cast because added light can lift a channel past 255, and 260
    // would otherwise wrap to 4.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 255.f)));
  };
  for (const Color& c : pixels_) {
    out.push_back(q(c.r));
    out.push_back(q(c.g));
    out.push_back(q(c.b));
  }
  return out;
}

float Hash(int x, int y, int seed) {
  // The casts to unsigned make overflow wrap in a defined way and let negative coordinates hash
  // like the others.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216, still below 1.
  return static_cast<float>(h & 0xFFFFFFu) / 16777216.f;
}

float Noise(float x, float y, int seed) {
  // A plain cast rounds toward zero; floor puts -0.3 into cell -1 with fx 0.7, so the pattern
  // continues across zero.
  int xi = static_cast<int>(std::floor(x));
  int yi = static_cast<int>(std::floor(y));
  float fx = x - xi;
  float fy = y - yi;
  // The weight has zero slope at both ends, which hides the cell borders. At fx 0.25 it is
  // 0.15625.
  float sx = fx * fx * (3 - 2 * fx);
  float sy = fy * fy * (3 - 2 * fy);
  float a = Hash(xi, yi, seed);
  float b = Hash(xi + 1, yi, seed);
  float c = Hash(xi, yi + 1, seed);
  float d = Hash(xi + 1, yi + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(float x, float y, int seed, int octaves) {
  float sum = 0;
  float amp = 0.5f;
  float norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise(x, y, seed + i * 101) * amp;
    norm += amp;
    x *= 2.f;
    y *= 2.f;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes, 0.9375 for four octaves, restores the range of Noise. At
  // least one octave is required, or this is 0 / 0.
  return sum / norm;
}

Mask RectMask(Rect r) {
  Mask m(r);
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) m.At(x, y) = 1.f;
  }
  return m;
}

namespace {

// The output grows by radius at both ends of the chosen axis so that the soft ramp is not cut off.
// With radius 1 a lone 1 becomes three values of 1/3.
Mask BoxPass(const Mask& src, int radius, bool horizontal) {
  Rect a = src.Area();
  Rect out = horizontal ? Rect{a.x - radius, a.y, a.w + 2 * radius, a.h}
                        : Rect{a.x, a.y - radius, a.w, a.h + 2 * radius};
  Mask m(out);
  float inv = 1.f / static_cast<float>(2 * radius + 1);
  for (int y = out.y; y < out.Bottom(); ++y) {
    for (int x = out.x; x < out.Right(); ++x) {
      float s = 0;
      for (int k = -radius; k <= radius; ++k) {
        s += horizontal ? src.Get(x + k, y) : src.Get(x, y + k);
      }
      m.At(x, y) = s * inv;
    }
  }
  return m;
}

}  // namespace

Mask Blur(const Mask& m, int radius) {
  if (radius <= 0) return m;
  Mask r = m;
  for (int i = 0; i < 3; ++i) {
    r = BoxPass(r, radius, true);
    r = BoxPass(r, radius, false);
  }
  return r;
}

Mask Shifted(const Mask& m, int dx, int dy) {
  Rect a = m.Area();
  Mask out({a.x + dx, a.y + dy, a.w, a.h});
  for (int y = a.y; y < a.Bottom(); ++y) {
    for (int x = a.x; x < a.Right(); ++x) out.At(x + dx, y + dy) = m.Get(x, y);
  }
  return out;
}

namespace {

Rect Bounds(const Rect& a, const Rect& b) {
  int x0 = std::min(a.x, b.x);
  int y0 = std::min(a.y, b.y);
  int x1 = std::max(a.Right(), b.Right());
  int y1 = std::max(a.Bottom(), b.Bottom());
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

Mask Union(const Mask& a, const Mask& b) {
  Rect r = Bounds(a.Area(), b.Area());
  Mask out(r);
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) out.At(x, y) = std::max(a.Get(x, y), b.Get(x, y));
  }
  return out;
}

Mask Subtract(const Mask& a, const Mask& b) {
  Mask out = a;
  const Rect& r = a.Area();
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) {
      out.At(x, y) = std::clamp(a.Get(x, y) - b.Get(x, y), 0.f, 1.f);
    }
  }
  return out;
}

Mask Scaled(const Mask& m, float k) {
  Mask out = m;
  const Rect& r = m.Area();
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) out.At(x, y) *= k;
  }
  return out;
}

Mask Relief(const Mask& height, float gain) {
  const Rect& r = height.Area();
  Mask out(r);
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) {
      // Central differences: equal neighbours give 0, so flat parts of the height field stay
      // unshaded.
      float dx = height.Get(x + 1, y) - height.Get(x - 1, y);
      float dy = height.Get(x, y + 1) - height.Get(x, y - 1);
      out.At(x, y) = (dx * 0.8f + dy) * gain;
    }
  }
  return out;
}

void ApplyShade(Image& img, const Mask& shade, const Mask* clip, Color light, float strength) {
  const Rect& r = shade.Area();
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), img.Height()); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.Right(), img.Width()); ++x) {
      float c = clip ? clip->Get(x, y) : 1.f;
      float s = std::clamp(shade.Get(x, y) * strength, -1.f, 1.f) * c;
      if (s == 0.f) continue;
      Color& p = img.At(x, y);
      // A shade of 0.5 moves the pixel halfway to the light colour, and -0.5 halves its
      // brightness.
      p = s > 0 ? Mix(p, light, s) : p * (1.f + s);
    }
  }
}

void AddLight(Image& img, const Mask& m, Color c, float k) {
  const Rect& r = m.Area();
  for (int y = std::max(r.y, 0); y < std::min(r.Bottom(), img.Height()); ++y) {
    for (int x = std::max(r.x, 0); x < std::min(r.Right(), img.Width()); ++x) {
      float v = m.Get(x, y) * k;
      if (v > 0.f) img.At(x, y) = img.At(x, y) + c * v;
    }
  }
}

float SdRoundBox(float px, float py, float cx, float cy, float hw, float hh, float r) {
  // Measures to a box shrunk by r, then takes r off again, which rounds the corners. With hw 10
  // and r 2, a point 12 right of the centre has qx 4 and ends at distance 2.
  float qx = std::fabs(px - cx) - hw + r;
  float qy = std::fabs(py - cy) - hh + r;
  float ox = std::max(qx, 0.f);
  float oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

float SdCircle(float px, float py, float cx, float cy, float r) {
  return std::hypot(px - cx, py - cy) - r;
}

float SdEllipse(float px, float py, float cx, float cy, float rx, float ry, float angle) {
  float c = std::cos(angle);
  float s = std::sin(angle);
  float dx = px - cx;
  float dy = py - cy;
  float lx = dx * c + dy * s;
  float ly = -dx * s + dy * c;
  float k = std::hypot(lx / rx, ly / ry);
  // An approximation that is exact on the outline and short along the longer axis: with radii 24
  // and 17, one pixel past the long end gives about 0.71.
  return (k - 1.f) * std::min(rx, ry);
}

float SdSegment(float px, float py, float ax, float ay, float bx, float by, float r) {
  float pax = px - ax;
  float pay = py - ay;
  float bax = bx - ax;
  float bay = by - ay;
  // The projection is clamped to the segment's ends, which rounds the caps. The two ends must
  // differ, or the division is 0 / 0.
  float h = std::clamp((pax * bax + pay * bay) / (bax * bax + bay * bay), 0.f, 1.f);
  return std::hypot(pax - bax * h, pay - bay * h) - r;
}

float SdPolygon(float px, float py, const std::vector<float>& pts) {
  std::size_t n = pts.size() / 2;
  float d = (px - pts[0]) * (px - pts[0]) + (py - pts[1]) * (py - pts[1]);
  float s = 1.f;
  for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    float vix = pts[2 * i], viy = pts[2 * i + 1];
    float vjx = pts[2 * j], vjy = pts[2 * j + 1];
    float ex = vjx - vix, ey = vjy - viy;
    float wx = px - vix, wy = py - viy;
    float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.f, 1.f);
    float bx = wx - ex * h, by = wy - ey * h;
    d = std::min(d, bx * bx + by * by);
    // The sign flips at each edge crossed level with the point. The range includes one end and
    // excludes the other, so a corner shared by two edges is not counted twice, and either winding
    // works.
    bool c1 = py >= viy;
    bool c2 = py < vjy;
    bool c3 = ex * wy > ey * wx;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

}  // namespace fw::skingen
