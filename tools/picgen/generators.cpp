/*
 * Draws pictures by formula: Generate checks the size, finds the kind by name in a table and calls
 * its drawing function with width, height and seed. The drawing functions share no changing state;
 * those that need random numbers seed a local Rng, so the order of draws is part of the picture,
 * and an extra draw alters what comes after it. The smooth pictures compute colours as doubles
 * around 0..1, which Pack clamps to bytes. The pixel-art ones paint palette indexes on a small
 * PixelCanvas, where later layers cover earlier ones, and enlarge it at the end.
 */
#include "tools/picgen/generators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw::picgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// SplitMix64: tiny, fast and the same everywhere, unlike std:: distributions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits fit a double exactly and are divided by 2^53, so the result starts at 0 and
  // never reaches 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // n must be above 0, or the remainder divides by zero; callers wrap sizes that may be 0 in
  // std::max(1, ...).
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

struct Colour {
  double r, g, b;  // 0..1
};

// Clamping comes before rounding because sums such as Add's highlights can pass 1. 0.5 becomes
// 127.5 and rounds to 128.
int ToByte(double v) {
  return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}
std::uint32_t Pack(Colour c) {
  return Argb(ToByte(c.r), ToByte(c.g), ToByte(c.b));
}
Colour Rgb(int r, int g, int b) {
  return {r / 255.0, g / 255.0, b / 255.0};
}
Colour Mix(Colour a, Colour b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour Scale(Colour c, double k) {
  return {c.r * k, c.g * k, c.b * k};
}
Colour Add(Colour a, Colour b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}

// Cosine palettes: colour(t) = a + b cos(2 pi (c t + d)) per channel.
struct CosinePalette {
  Colour a, b, c, d;
  Colour At(double t) const {
    return {a.r + b.r * std::cos(2 * kPi * (c.r * t + d.r)),
            a.g + b.g * std::cos(2 * kPi * (c.g * t + d.g)),
            a.b + b.b * std::cos(2 * kPi * (c.b * t + d.b))};
  }
};

// The columns are a, b, c and d. In each palette a - b and a + b stay within 0..1, so no channel
// is clipped. A channel with c = 1 repeats whenever t grows by 1, and callers need not wrap t.
constexpr std::array<CosinePalette, 4> kPalettes = {{
    {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 1.0, 1.0}, {0.00, 0.33, 0.67}},
    {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 1.0, 1.0}, {0.00, 0.10, 0.20}},
    {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}, {1.0, 0.7, 0.4}, {0.00, 0.15, 0.20}},
    {{0.8, 0.5, 0.4}, {0.2, 0.4, 0.2}, {2.0, 1.0, 1.0}, {0.00, 0.25, 0.25}},
}};

// Gradient through evenly spaced stops.
Colour Ramp(const std::vector<Colour>& stops, double t) {
  // Needs at least two stops, since size() - 2 would wrap below that. With five stops t = 0.6
  // becomes 2.4 and mixes 40% of stop 3 into stop 2; t = 1 becomes 4, and the cap at index 3 gives
  // the last stop instead of reading past the end.
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(t), stops.size() - 2);
  return Mix(stops[i], stops[i + 1], t - static_cast<double>(i));
}

RgbImage Plasma(int w, int h, std::uint64_t seed) {
  Rng rng(seed);
  double phase[5];
  for (double& p : phase) p = rng.Uniform() * 2 * kPi;
  const CosinePalette& palette = kPalettes[seed % kPalettes.size()];
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    const double v = (y - h / 2.0) / h * 8.0;
    for (int x = 0; x < w; ++x) {
      const double u = (x - w / 2.0) / h * 8.0;
      double s = std::sin(u * 1.3 + phase[0]) + std::sin(v * 1.7 + phase[1]) +
                 std::sin((u + v) * 0.9 + phase[2]) +
                 std::sin(std::hypot(u + 2.0, v - 1.0) * 1.8 + phase[3]) +
                 std::sin(std::hypot(u - 3.0, v + 2.0) * 1.1 + phase[4]);
      // Five sines give s in -5..5, so the palette position lies between -0.25 and 1.25.
      image.At(x, y) = Pack(palette.At(s / 10.0 * 1.5 + 0.5));
    }
  }
  return image;
}

// Bilinear blend of four corner colours picked by the seed.
RgbImage Gradient(int w, int h, std::uint64_t seed) {
  const CosinePalette& palette = kPalettes[seed % kPalettes.size()];
  Rng rng(seed);
  const double t0 = rng.Uniform();
  const Colour corners[4] = {palette.At(t0), palette.At(t0 + 0.25), palette.At(t0 + 0.5),
                             palette.At(t0 + 0.75)};
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    // Dividing by h - 1 puts the bottom row exactly on the lower corner colours; a height of 1
    // would divide by zero and takes 0.
    const double v = h > 1 ? static_cast<double>(y) / (h - 1) : 0.0;
    const Colour left = Mix(corners[0], corners[2], v), right = Mix(corners[1], corners[3], v);
    for (int x = 0; x < w; ++x) {
      image.At(x, y) = Pack(Mix(left, right, w > 1 ? static_cast<double>(x) / (w - 1) : 0.0));
    }
  }
  return image;
}

// An evening sky over a glowing grid floor, with a banded sun.
RgbImage Sunset(int w, int h, std::uint64_t seed) {
  Rng rng(seed);
  RgbImage image(w, h);
  const double horizon = std::round(h * 0.6);
  const std::vector<Colour> sky = {Rgb(12, 6, 40), Rgb(60, 20, 100), Rgb(150, 40, 130),
                                   Rgb(240, 90, 110), Rgb(255, 180, 100)};
  const double sun_x = w / 2.0, sun_y = horizon - h * 0.1, sun_r = h * 0.24;
  const Colour grid = Rgb(255, 70, 210);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Colour c;
      if (y < horizon) {
        c = Ramp(sky, std::pow(y / horizon, 1.4));
        const double dx = x + 0.5 - sun_x, dy = y + 0.5 - sun_y;
        const double d = std::hypot(dx, dy);
        if (d < sun_r) {
          // t goes from 0 at the sun's top to 1 at its bottom and is split into twelve bands. At t
          // = 0.6 the first 14% of a band is cut, at 0.7 the first 28%; cut pixels keep the sky
          // colour.
          const double t = (dy + sun_r) / (2 * sun_r);
          // Bands cut into the lower half, widening towards the horizon.
          const double band = std::fmod(t * 12.0, 1.0);
          const bool cut = t > 0.5 && band < (t - 0.5) * 1.4;
          if (!cut) c = Mix(Rgb(255, 236, 120), Rgb(255, 60, 130), t);
        } else {
          c = Add(c, Scale(Rgb(255, 120, 90), 0.5 * std::exp(-(d - sun_r) / (h * 0.08))));
        }
      } else {
        // dy is the depth below the horizon as a fraction of the floor. The half pixel keeps it
        // above 0, so 1 / dy, the distance along the floor, stays finite even in the first row.
        const double dy = (y + 0.5 - horizon) / (h - horizon);
        const double z = 1.0 / dy;
        // This is how much z changes over one pixel row, the derivative of 1 / dy. Line thickness
        // grows with it, so distant grid lines blur into an even tone instead of breaking up. For
        // h = 200 it is 320 in the first floor row and about 0.013 in the last.
        const double z_step = z * z / (h - horizon);
        const double fz = z * 1.5;
        const double line_z =
            std::max(0.0, 1.0 - std::abs(fz - std::round(fz)) / (z_step * 1.5 + 0.02));
        const double gx = (x + 0.5 - w / 2.0) / (dy * h) * 2.5;
        const double x_step = 2.5 / (dy * h);
        const double line_x =
            std::max(0.0, 1.0 - std::abs(gx - std::round(gx)) / (x_step * 1.2 + 0.01));
        const double glow = std::pow(1.0 - dy, 6.0);
        c = Mix(Rgb(30, 6, 50), Rgb(8, 0, 18), dy);
        c = Mix(c, grid, std::min(1.0, std::max(line_z, line_x) * (0.35 + 0.65 * dy) + glow * 0.5));
      }
      image.At(x, y) = Pack(c);
    }
  }
  const int stars = w * h / 3000;
  for (int i = 0; i < stars; ++i) {
    const int x = rng.Below(w), y = rng.Below(std::max(1, static_cast<int>(horizon * 0.55)));
    const double b = 0.4 + 0.6 * rng.Uniform();
    // Stars come last because they blend with the colour read back from the image; b, from 0.4 up
    // to 1, sets how much of the star shows.
    const std::uint32_t old = image.At(x, y);
    Colour c = {((old >> 16) & 255) / 255.0, ((old >> 8) & 255) / 255.0, (old & 255) / 255.0};
    image.At(x, y) = Pack(Mix(c, Rgb(255, 250, 230), b));
  }
  return image;
}

// Iterates z = z^2 + c and returns a fractional step count, or -1 if |z| stays within 16 for
// max_iter steps. The logarithm term cancels the jump between whole counts: |z| of about 16 at n =
// 10 and about 256 at n = 11 both give 9.
double SmoothEscape(double cx, double cy, double zx, double zy, int max_iter) {
  for (int n = 0; n < max_iter; ++n) {
    const double x2 = zx * zx, y2 = zy * zy;
    if (x2 + y2 > 256.0) return n + 1 - std::log2(std::log2(x2 + y2) / 2.0);
    // zy is updated first because it needs the old zx; x2 and y2 hold the old squares for zx.
    zy = 2 * zx * zy + cy;
    zx = x2 - y2 + cx;
  }
  return -1;
}

RgbImage Mandelbrot(int w, int h, std::uint64_t seed) {
  struct View {
    double cx, cy, height;
    int iterations;
  };
  constexpr std::array<View, 3> kViews = {{
      {-0.65, 0.0, 2.6, 300},
      {-0.7453, 0.1127, 0.012, 700},
      {0.2925, 0.0148, 0.018, 700},
  }};
  const View& view = kViews[seed % kViews.size()];
  // The view changes with the seed and the palette after every third seed, so seeds 0 to 11 give
  // twelve different pairs.
  const CosinePalette& palette = kPalettes[(seed / kViews.size() + 1) % kPalettes.size()];
  RgbImage image(w, h);
  const double step = view.height / h;
  for (int y = 0; y < h; ++y) {
    const double cy = view.cy + (y + 0.5 - h / 2.0) * step;
    for (int x = 0; x < w; ++x) {
      const double cx = view.cx + (x + 0.5 - w / 2.0) * step;
      // Points of the main cardioid and the period-2 bulb never escape.
      const double q = (cx - 0.25) * (cx - 0.25) + cy * cy;
      // Skipping them saves a full run of view.iterations; the pixel keeps the image's initial
      // value, as it does when SmoothEscape returns -1.
      if (q * (q + (cx - 0.25)) <= 0.25 * cy * cy || (cx + 1) * (cx + 1) + cy * cy <= 0.0625) {
        continue;
      }
      const double n = SmoothEscape(cx, cy, 0, 0, view.iterations);
      if (n >= 0) image.At(x, y) = Pack(palette.At(std::sqrt(n) * 0.18 + 0.1));
    }
  }
  return image;
}

RgbImage Julia(int w, int h, std::uint64_t seed) {
  constexpr std::array<std::array<double, 2>, 3> kSeeds = {
      {{-0.8, 0.156}, {-0.7269, 0.1889}, {0.285, 0.01}}};
  const auto& c = kSeeds[seed % kSeeds.size()];
  const std::vector<Colour> ramp = {Rgb(2, 4, 20),      Rgb(10, 40, 110),  Rgb(40, 160, 200),
                                    Rgb(240, 250, 255), Rgb(255, 200, 90), Rgb(180, 40, 20)};
  RgbImage image(w, h);
  const double step = 2.2 / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double zx = (x + 0.5 - w / 2.0) * step, zy = (y + 0.5 - h / 2.0) * step;
      // Here c is fixed and the pixel is the starting z, the reverse of Mandelbrot.
      const double n = SmoothEscape(c[0], c[1], zx, zy, 400);
      // The ramp restarts when sqrt(n) * 0.12 passes 1, which is near n = 69, and jumps from the
      // last stop back to the first.
      image.At(x, y) = Pack(n < 0 ? Rgb(0, 0, 0) : Ramp(ramp, std::fmod(std::sqrt(n) * 0.12, 1.0)));
    }
  }
  return image;
}

// Interference of two sets of rings.
RgbImage Rings(int w, int h, std::uint64_t seed) {
  Rng rng(seed);
  // ax and bx are fractions of the width, in 0.3..0.45 and 0.55..0.7, so the two centres cannot
  // coincide.
  const double ax = 0.3 + 0.15 * rng.Uniform(), ay = 0.35 + 0.3 * rng.Uniform();
  const double bx = 0.55 + 0.15 * rng.Uniform(), by = 0.35 + 0.3 * rng.Uniform();
  const CosinePalette& palette = kPalettes[(seed + 2) % kPalettes.size()];
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = static_cast<double>(x) / h, v = static_cast<double>(y) / h;
      // Distances are in picture heights, hence the factor w / h on the centres, which keeps the
      // rings round.
      const double d1 = std::hypot(u - ax * w / h, v - ay), d2 = std::hypot(u - bx * w / h, v - by);
      const double s = std::sin(d1 * 60.0) + std::sin(d2 * 60.0);
      image.At(x, y) = Pack(Scale(palette.At(s * 0.2 + d1), 0.55 + 0.45 * (s + 2) / 4));
    }
  }
  return image;
}

// Raster bars over a field of stars.
RgbImage Copper(int w, int h, std::uint64_t seed) {
  Rng rng(seed);
  RgbImage image(w, h, 0xFF000000u);
  const int stars = w * h / 900;
  for (int i = 0; i < stars; ++i) {
    const int x = rng.Below(w), y = rng.Below(h);
    const int b = 60 + rng.Below(196);
    image.At(x, y) = Argb(b, b, b);
  }
  const std::array<Colour, 7> hues = {Rgb(255, 40, 40), Rgb(255, 140, 20), Rgb(255, 230, 40),
                                      Rgb(40, 220, 60), Rgb(30, 200, 255), Rgb(60, 80, 255),
                                      Rgb(200, 60, 255)};
  const double bar = h / 14.0;
  for (std::size_t k = 0; k < hues.size(); ++k) {
    const double centre = h * (0.5 + 0.36 * std::sin(k * 0.72 + seed * 0.3));
    for (int y = std::max(0, static_cast<int>(centre - bar));
         y < std::min(h, static_cast<int>(centre + bar) + 1); ++y) {
      const double t = (y + 0.5 - centre) / bar;
      if (std::abs(t) >= 1) continue;
      // shade falls from 1 in the middle to 0 at the edge; its twelfth power keeps the white
      // highlight narrow.
      const double shade = std::cos(t * kPi / 2);
      const Colour c =
          Add(Scale(hues[k], shade), Scale(Rgb(255, 255, 255), std::pow(shade, 12) * 0.7));
      const std::uint32_t packed = Pack(c);
      for (int x = 0; x < w; ++x) image.At(x, y) = packed;
    }
  }
  return image;
}

// Pixel art is drawn at a low resolution from a small palette and enlarged by a
// whole factor, so every picture keeps its crisp square pixels.
struct PixelCanvas {
  int width, height, scale;
  std::vector<std::uint8_t> cells;
  // Sizes are rounded up so that Render's x / scale stays inside: 641 pixels at scale 2 give 321
  // cells, and x = 640 reads cell 320.
  PixelCanvas(int w, int h, int cell_scale)
      : width((w + cell_scale - 1) / cell_scale),
        height((h + cell_scale - 1) / cell_scale),
        scale(cell_scale),
        cells(static_cast<std::size_t>(width) * height, 0) {}
  // Out-of-range cells are dropped, which lets shapes hang over the border; Get has no such test,
  // so its callers keep to the canvas.
  void Set(int x, int y, std::uint8_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height)
      cells[static_cast<std::size_t>(y) * width + x] = c;
  }
  std::uint8_t Get(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
  RgbImage Render(int w, int h, const std::vector<std::uint32_t>& palette) const {
    RgbImage image(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) image.At(x, y) = palette[Get(x / scale, y / scale)];
    }
    return image;
  }
};

// Rounds to the nearest multiple of 320x200 and takes the smaller: 800x600 gives min(3, 3) = 3,
// 640x400 gives 2.
int PixelScale(int w, int h) {
  return std::max(1, std::min((w + 160) / 320, (h + 100) / 200));
}

constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Heights of a ridge by midpoint displacement, one per column.
std::vector<double> Ridge(Rng& rng, int width, double roughness) {
  // Midpoints need a power of two, so the ridge is built at least as wide as asked: 320 columns
  // use 512.
  int size = 1;
  while (size < width) size *= 2;
  std::vector<double> hts(size + 1, 0.0);
  hts[0] = rng.Uniform();
  hts[size] = rng.Uniform();
  double spread = 1.0;
  // Coarse steps go first, as each midpoint averages two heights set earlier; spread shrinks with
  // each halving, giving large hills with fine detail.
  for (int step = size; step > 1; step /= 2, spread *= roughness) {
    for (int i = step / 2; i < size; i += step) {
      hts[i] = (hts[i - step / 2] + hts[i + step / 2]) / 2 + (rng.Uniform() - 0.5) * spread;
    }
  }
  hts.resize(width);
  const auto [lo, hi] = std::minmax_element(hts.begin(), hts.end());
  // Copied before the loop, since lo and hi point into the values it rewrites. Scaling comes after
  // the crop, so the visible part fills 0..1; the floor of 1e-9 prevents a division by zero on a
  // flat ridge.
  const double low = *lo, range = std::max(1e-9, *hi - *lo);
  for (double& v : hts) v = (v - low) / range;
  return hts;
}

RgbImage Landscape(int w, int h, std::uint64_t seed) {
  Rng rng(seed);
  // Indexes are grouped by subject, and the lake below tells sky, moon, hills and glints apart by
  // comparing them, so entries cannot be reordered alone.
  const std::vector<std::uint32_t> palette = {
      Argb(8, 8, 28),      Argb(18, 14, 52),    Argb(38, 22, 82),
      Argb(70, 34, 110),   Argb(112, 48, 128),  Argb(168, 70, 130),
      Argb(222, 112, 120), Argb(250, 170, 120),                       // sky 0-7
      Argb(255, 248, 220), Argb(236, 226, 190), Argb(196, 186, 160),  // moon 8-10
      Argb(88, 60, 130),   Argb(58, 40, 98),    Argb(34, 24, 64),
      Argb(14, 10, 30),                     // hills 11-14
      Argb(10, 20, 24),    Argb(4, 8, 12),  // trees 15-16
      Argb(6, 6, 20),      Argb(20, 16, 50),    Argb(44, 28, 84),
      Argb(120, 70, 120),                         // water 17-20
      Argb(200, 190, 170), Argb(255, 255, 255)};  // glints 21-22
  PixelCanvas cv(w, h, PixelScale(w, h));
  const int horizon = cv.height * 64 / 100;
  for (int y = 0; y < horizon; ++y) {
    const double t = 7.0 * y / horizon;
    for (int x = 0; x < cv.width; ++x) {
      const int band = static_cast<int>(t);
      // Ordered dithering between two sky bands: with a fraction of 0.5, 8 exceeds threshold + 0.5
      // for thresholds 0 to 7, so half the cells of a 4x4 block take the next band.
      const bool next = (t - band) * 16 > kBayer4[y & 3][x & 3] + 0.5;
      cv.Set(x, y, static_cast<std::uint8_t>(std::min(7, band + (next ? 1 : 0))));
    }
  }
  for (int i = 0; i < cv.width * horizon / 90; ++i) {
    const int x = rng.Below(cv.width), y = rng.Below(std::max(1, horizon / 2));
    cv.Set(x, y, rng.Below(5) == 0 ? 22 : 21);
  }
  const int moon_x = cv.width * 3 / 4, moon_y = horizon / 4, moon_r = std::max(3, cv.height / 14);
  for (int y = -moon_r; y <= moon_r; ++y) {
    for (int x = -moon_r; x <= moon_r; ++x) {
      if (x * x + y * y > moon_r * moon_r) continue;
      const bool crater =
          ((x + moon_r / 3) * (x + moon_r / 3) + (y - moon_r / 4) * (y - moon_r / 4)) * 9 <
              moon_r * moon_r ||
          ((x - moon_r / 2) * (x - moon_r / 2) + (y + moon_r / 2) * (y + moon_r / 2)) * 25 <
              moon_r * moon_r;
      cv.Set(moon_x + x, moon_y + y, crater ? 10 : (x + y > moon_r / 2 ? 9 : 8));
    }
  }
  // Three ridges, far to near, each lower and darker.
  std::vector<int> top(cv.width, horizon);
  for (int layer = 0; layer < 3; ++layer) {
    const std::vector<double> ridge = Ridge(rng, cv.width, 0.55);
    // On a canvas 200 high the horizon is row 128: the far ridge's outline lies between rows 58
    // and 110, the near one's between 100 and 124.
    const double base = horizon - cv.height * (0.22 - layer * 0.07);
    const double amp = cv.height * (0.26 - layer * 0.07);
    for (int x = 0; x < cv.width; ++x) {
      const int y0 = static_cast<int>(base + (0.5 - ridge[x]) * amp);
      for (int y = std::max(0, y0); y < horizon; ++y)
        cv.Set(x, y, static_cast<std::uint8_t>(11 + layer));
      if (layer == 2) top[x] = std::max(0, y0);
    }
  }
  // Pines along the near shore.
  for (int x = rng.Below(6); x < cv.width; x += 4 + rng.Below(9)) {
    const int tall = cv.height / 12 + rng.Below(std::max(1, cv.height / 10));
    for (int k = 0; k < tall; ++k) {
      const int half = (k * 2 / 5) + (k % 3 == 0 ? 1 : 0);
      for (int dx = -half; dx <= half; ++dx) cv.Set(x + dx, horizon - tall + k, dx < 0 ? 16 : 15);
    }
  }
  for (int x = 0; x < cv.width; ++x) cv.Set(x, horizon - 1, 14);
  // The lake mirrors the land, darker, broken by ripples.
  for (int y = horizon; y < cv.height; ++y) {
    // The first water row shows the row just above the horizon, and so on upwards. mirror stays
    // below horizon in value, so cells written here are not read back; on a canvas one cell high
    // it is -1, and sky is used.
    const int mirror = 2 * horizon - y - 1;
    for (int x = 0; x < cv.width; ++x) {
      const int wobble = ((y * 7 + x / 9) % 5 == 0) ? 1 : 0;
      const std::uint8_t above =
          mirror >= 0 ? cv.Get(std::min(cv.width - 1, x + wobble), mirror) : 0;
      std::uint8_t c;
      if (above <= 7) {
        c = static_cast<std::uint8_t>(above >= 5 ? 20 : above >= 3 ? 19 : 18);
      } else if (above <= 10 || above >= 21) {
        c = ((x + y) % 3 == 0) ? 21 : 20;
      } else if (above <= 12) {
        c = 18;
      } else {
        c = 17;
      }
      cv.Set(x, y, c);
    }
  }
  for (int y = horizon + 2; y < cv.height; y += 3) {
    for (int x = 0; x < cv.width; ++x) {
      const std::uint8_t c = cv.Get(x, y);
      // Lifting only 17..19 keeps the ripples within the water colours, whose last index is 20.
      if ((x * 13 + y * 7) % 23 < 5 && c >= 17 && c <= 19)
        cv.Set(x, y, static_cast<std::uint8_t>(c + 1));
    }
  }
  return cv.Render(w, h, palette);
}

// Sprites drawn by hand, one character per pixel.
struct Sprite {
  // Sprites reads x and y from 0 to 15 without a check, so a row with fewer than 16 characters
  // would be read past its end.
  std::array<std::string_view, 16> rows;
};

constexpr std::array<Sprite, 8> kSprites = {{
    {{"................", "...ww.....ww....", "..wppw...wppw...", "..wppw...wppw...",
      "..wppw...wppw...", "..wppw...wppw...", "...wwwwwwwww....", "..wwwwwwwwwww...",
      ".wwkwwwwwwkww...", ".wwwwwwwwwwww...", ".wwwwppwwwwww...", "..wwwwwwwwww....",
      "...wwwwwwwww....", "..wwww...wwww...", "..www.....www...", "................"}},
    {{"................", "......kkkk......", ".....kkkkkk.....", "....k.kkkk.k....",
      "...rrrrkkrrrr...", "..rrkkrkkrkkrr..", "..rrkkrkkrkkrr..", "..rrrrrkkrrrrr..",
      "..rkkrrkkrrkkr..", "..rkkrrkkrrkkr..", "..rrrrrkkrrrrr..", "...rrkrkkrkrr...",
      "....rrrkkrrr....", ".....rrrrrr.....", "...k..k..k..k...", "................"}},
    {{"................", "................", "...rrr....rrr...", "..rwwrr..rrrrr..",
      ".rwwrrrrrrrrrrr.", ".rwrrrrrrrrrrrr.", ".rrrrrrrrrrrrrr.", ".rrrrrrrrrrrrdr.",
      "..rrrrrrrrrrdr..", "...rrrrrrrrdr...", "....rrrrrrdr....", ".....rrrrdr.....",
      "......rrdr......", ".......rr.......", "................", "................"}},
    {{"................", ".....rrrrrr.....", "...rrwwrrrrrr...", "..rrwwwrrrwwrr..",
      ".rrrwwrrrrwwwrr.", ".rrrrrrrrrrwwrr.", "rrwwrrrrrrrrrrrr", "rwwwwrrrrwwrrrrr",
      "rrwwrrrrrwwwrrrr", ".kkkkkkkkkkkkkk.", "....wwwwwwww....", "....wwkwwkww....",
      "....wwwwwwww....", "....wwwwwwww....", ".....wwwwww.....", "................"}},
    {{"................", ".bbbbbbbbbbbbb..", ".bbsssssssssbb..", ".bbsssssssssbbb.",
      ".bbsssssssssbbb.", ".bbsssssssssbbb.", ".bbbbbbbbbbbbbb.", ".bbbbbbbbbbbbbb.",
      ".bbbwwwwwwwwbbb.", ".bbbwkkkkkkwbbb.", ".bbbwwwwwwwwbbb.", ".bbbwkkkkkwwbbb.",
      ".bbbwwwwwwwwbbb.", ".bbbwwwwwwwwbbb.", "..bbbbbbbbbbbbb.", "................"}},
    {{"................", ".......yyyyyyyy.", ".......yyyyyyyy.", ".......yy....yy.",
      ".......yy....yy.", ".......yy....yy.", ".......yy....yy.", ".......yy....yy.",
      ".......yy....yy.", "...yyyyyy..yyyy.", "..yyyyyyy.yyyyy.", "..yyyyyyy.yyyyy.",
      "..yyyyyy..yyyy..", "...yyyy.........", "................", "................"}},
    {{"................", ".......y........", ".......y........", "......yyy.......",
      "......yyy.......", "yyyyyyyyyyyyyyy.", ".yyyyyyyyyyyyy..", "..yyyyyyyyyyy...",
      "...yyyyyyyyy....", "...yyyyyyyyy....", "..yyyyy.yyyyy...", "..yyyy...yyyy...",
      ".yyy.......yyy..", ".y...........y..", "................", "................"}},
    {{"................", "........gg......", ".......g........", "......g.g.......",
      ".....g...g......", "....g.....g.....", "...rr......rr...", "..rrrr....rrrr..",
      ".rrwrrr..rrwrrr.", ".rwrrrr..rwrrrr.", ".rrrrrr..rrrrrr.", ".rrrrdr..rrrrdr.",
      "..rrdr....rrdr..", "...rr......rr...", "................", "................"}},
}};

RgbImage Sprites(int w, int h, std::uint64_t seed) {
  const std::vector<std::uint32_t> palette = {
      Argb(16, 20, 44),    Argb(22, 28, 58),   Argb(250, 250, 250), Argb(255, 150, 180),
      Argb(10, 10, 14),    Argb(220, 30, 40),  Argb(140, 10, 30),   Argb(40, 90, 200),
      Argb(190, 200, 210), Argb(255, 210, 40), Argb(40, 170, 60),   Argb(0, 0, 0)};
  auto colour_of = [](char c) -> std::uint8_t {
    switch (c) {
      case 'w':
        return 2;
      case 'p':
        return 3;
      case 'k':
        return 4;
      case 'r':
        return 5;
      case 'd':
        return 6;
      case 'b':
        return 7;
      case 's':
        return 8;
      case 'y':
        return 9;
      case 'g':
        return 10;
      default:
        return 0;
    }
  };
  // Sprites are enlarged to fill a grid of four columns and two rows with a margin.
  const int cell = std::max(1, std::min(w / (4 * 20), h / (2 * 20)));
  PixelCanvas cv(w, h, cell);
  for (int y = 0; y < cv.height; ++y) {
    for (int x = 0; x < cv.width; ++x) cv.Set(x, y, ((x / 8 + y / 8) & 1) ? 1 : 0);
  }
  const int gap_x = (cv.width - 4 * 16) / 5, gap_y = (cv.height - 2 * 16) / 3;
  for (std::size_t i = 0; i < kSprites.size(); ++i) {
    // The seed rotates the order: seed 1 starts with the second sprite.
    const std::size_t k = (i + seed) % kSprites.size();
    const int ox = gap_x + static_cast<int>(i % 4) * (16 + gap_x);
    const int oy = gap_y + static_cast<int>(i / 4) * (16 + gap_y);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const char ch = kSprites[k].rows[y][x];
        if (ch != '.') {
          cv.Set(ox + x, oy + y, colour_of(ch));
        } else if (x > 0 && y > 0 && kSprites[k].rows[y - 1][x - 1] != '.') {
          cv.Set(ox + x, oy + y, 11);
        }
      }
    }
  }
  return cv.Render(w, h, palette);
}

// A faceted gem on a transparent background, for icons.
RgbImage Gem(int w, int h, std::uint64_t seed) {
  constexpr std::array<Colour, 3> kStones = {
      {{0.90, 0.12, 0.30}, {0.10, 0.80, 0.45}, {0.25, 0.45, 1.00}}};
  const Colour stone = kStones[seed % kStones.size()];
  RgbImage image(w, h, 0x00000000u);
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.46;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r;
      // A wide crown above the girdle line, a pointed pavilion below it.
      const bool crown = dy < -0.2;
      // Both halves reach about one unit from the axis at dy = -0.2: 0.7 + 0.55 * 0.55 is 1.0025
      // and 1.15 / 1.15 is 1, so the outline has no visible step.
      const bool inside = crown ? (dy > -0.75 && std::abs(dx) < 0.7 + (dy + 0.75) * 0.55)
                                : (dy < 0.95 && std::abs(dx) < (0.95 - dy) / 1.15);
      if (!inside) continue;
      const double angle = std::atan2(dy + 0.2, dx);
      // Facets are sectors of 36 degrees around the middle of the girdle. A whole facet shares one
      // number and so one brightness, which gives the flat cut look.
      const int facet = static_cast<int>(std::floor((angle + kPi) / (kPi / 5)));
      const double light = 0.5 + 0.5 * std::cos(facet * 1.9 + (crown ? 0.6 : 2.0));
      Colour c = Scale(stone, 0.45 + 0.55 * light);
      if (crown) c = Add(c, Scale(Rgb(255, 255, 255), 0.25 * light));
      if (std::abs(dy + 0.2) < 0.04) c = Add(c, Rgb(120, 120, 120));
      image.At(x, y) = Pack(c);
    }
  }
  return image;
}

RgbImage Coords(int w, int h, std::uint64_t) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.At(x, y) = CoordsPixel(x, y);
  }
  return image;
}

RgbImage Testcard(int w, int h, std::uint64_t) {
  RgbImage image(w, h, 0xFF000000u);
  for (int x = 0; x < w; ++x) image.At(x, 0) = image.At(x, h - 1) = 0xFFFFFFFFu;
  for (int y = 0; y < h; ++y) image.At(0, y) = image.At(w - 1, y) = 0xFFFFFFFFu;
  // Half the picture at most, so the corner squares cannot overlap: 10x40 gives 5. They are drawn
  // after the frame and cover its corners.
  const int side = std::min({8, w / 2, h / 2});
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      image.At(x, y) = kTestcardTopLeft;
      image.At(w - 1 - x, y) = kTestcardTopRight;
      image.At(x, h - 1 - y) = kTestcardBottomLeft;
      image.At(w - 1 - x, h - 1 - y) = kTestcardBottomRight;
    }
  }
  return image;
}

RgbImage Checker(int w, int h, std::uint64_t) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.At(x, y) = ((x / 8 + y / 8) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  }
  return image;
}

constexpr std::array<Kind, 13> kKinds = {{
    {"plasma", "smooth demo-style plasma", Plasma},
    {"gradient", "four-corner colour gradient", Gradient},
    {"sunset", "evening sky and sun over a glowing grid", Sunset},
    {"mandelbrot", "the Mandelbrot set (seed picks the view)", Mandelbrot},
    {"julia", "a Julia set (seed picks the constant)", Julia},
    {"rings", "interference of two ring patterns", Rings},
    {"copper", "raster bars over stars", Copper},
    {"landscape", "pixel-art night landscape with a lake", Landscape},
    {"sprites", "pixel-art sprite sheet", Sprites},
    {"gem", "a gem on a transparent background, for icons", Gem},
    {"coords", "fixture: each pixel encodes its coordinates", Coords},
    {"testcard", "fixture: white frame and coloured corner squares", Testcard},
    {"checker", "fixture: 8x8 black and white checks", Checker},
}};

}  // namespace

// Red and green hold the low bytes of x and y, blue the next four bits of both, so pixels are
// distinct up to 4096x4096. x = 300, y = 513 gives 44, 1 and 18.
std::uint32_t CoordsPixel(int x, int y) {
  return Argb(x & 255, y & 255, (((x >> 8) & 15) << 4) | ((y >> 8) & 15));
}

std::span<const Kind> Kinds() {
  return kKinds;
}

RgbImage Generate(std::string_view kind, int width, int height, std::uint64_t seed) {
  // The lower bound keeps divisions by w and h valid; the upper one keeps w * h, at most 2^28,
  // inside an int for the star counts.
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    throw std::invalid_argument("picture size " + std::to_string(width) + "x" +
                                std::to_string(height) + " is outside 1..16384");
  }
  for (const Kind& k : Kinds()) {
    if (k.name == kind) return k.make(width, height, seed);
  }
  throw std::invalid_argument("unknown picture kind \"" + std::string(kind) + "\"");
}

}  // namespace fw::picgen
