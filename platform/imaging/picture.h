// A decoded picture: straight (not premultiplied) alpha, one 0xAARRGGBB word per
// pixel, rows top to bottom with no padding.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw::imaging {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // width * height words

  Picture() = default;
  Picture(int w, int h, std::uint32_t fill = 0xFF000000u)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Every loading failure. what() is the text the error box shows.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace fw::imaging
