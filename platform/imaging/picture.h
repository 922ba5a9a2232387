// A decoded picture: straight (not premultiplied) alpha, one 0xAARRGGBB word per
// pixel, rows top to bottom with no padding.
//
// A picture loaded only where it can be shown keeps its true width and height but
// stores its pixels in bands: rectangles laid one after another in `pixels`, each
// row by row with its own width as the stride. Pixels outside every band were never
// decoded. A picture without bands stores every pixel. A picture with bands keeps
// the bytes it was decoded from, so that any other part of it can be decoded later
// exactly as at the load, without reading its file again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/pixel_store.h"

namespace fw::imaging {

// A rectangle of picture pixels.
struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelRect&) const = default;
};

// One stored rectangle of a picture kept in part; its rows start at pixels[offset].
struct PixelBand {
  PixelRect rect;
  std::size_t offset = 0;
};

// What a picture was decoded from: the file's bytes as read, and its type ("jpg").
struct PictureSource {
  std::vector<std::uint8_t> bytes;
  std::string extension;
};

struct Picture {
  int width = 0;
  int height = 0;
  PixelWords pixels;             // width * height words, or the bands' words
  std::vector<PixelBand> bands;  // empty: every pixel is stored
  // Set for a picture with bands (see DecodeParts in imaging.h); shared by every
  // part decoded from it.
  std::shared_ptr<const PictureSource> source;

  Picture() = default;
  Picture(int w, int h, std::uint32_t fill = 0xFF000000u)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  bool Whole() const { return bands.empty(); }
  // Whole pictures only.
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // Any picture: the stored pixel at x,y, or null where nothing was stored.
  const std::uint32_t* Stored(int x, int y) const {
    if (bands.empty()) {
      if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
      return &pixels[static_cast<std::size_t>(y) * width + x];
    }
    for (const PixelBand& band : bands) {
      const PixelRect& r = band.rect;
      if (x >= r.left && x < r.Right() && y >= r.top && y < r.Bottom()) {
        return &pixels[band.offset + static_cast<std::size_t>(y - r.top) * r.width + (x - r.left)];
      }
    }
    return nullptr;
  }
  // Whether every pixel of r, which lies inside the picture, is stored.
  bool Stores(const PixelRect& r) const {
    if (bands.empty() || r.Empty()) return true;
    for (const PixelBand& band : bands) {
      const PixelRect& b = band.rect;
      if (r.left >= b.left && r.top >= b.top && r.Right() <= b.Right() &&
          r.Bottom() <= b.Bottom()) {
        return true;
      }
    }
    return false;
  }
  // The stored bands; a whole picture is one band.
  std::vector<PixelBand> StoredBands() const {
    if (!bands.empty()) return bands;
    return {PixelBand{PixelRect{0, 0, width, height}, 0}};
  }
  // True when the bands lie inside the picture, do not overlap and account for
  // every stored word (or, without bands, the words match the size).
  bool Consistent() const;
};

inline bool Picture::Consistent() const {
  if (bands.empty()) {
    return static_cast<std::size_t>(width < 0 ? 0 : width) *
               static_cast<std::size_t>(height < 0 ? 0 : height) ==
           pixels.size();
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const PixelRect& r = bands[i].rect;
    if (r.Empty() || r.left < 0 || r.top < 0 || std::int64_t{r.left} + r.width > width ||
        std::int64_t{r.top} + r.height > height || bands[i].offset != next) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      const PixelRect& o = bands[j].rect;
      if (r.left < o.Right() && o.left < r.Right() && r.top < o.Bottom() && o.top < r.Bottom()) {
        return false;
      }
    }
    next += static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
  }
  return next == pixels.size();
}

// Every loading failure. what() is the text the error box shows.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace fw::imaging
