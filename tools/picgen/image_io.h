// Pictures in memory and the writers that put them into files.
//
// The writers are deterministic: the same picture gives the same bytes on every
// run (no timestamps, no text chunks), so generated files can be committed and
// regenerated without noise. Every failure throws WriteError with a message that
// names the file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw::picgen {

// One 0xAARRGGBB word per pixel, rows top to bottom, the layout the program's
// own decoders produce, so tests can compare pixels directly.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h, std::uint32_t fill = 0xFF000000u);
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A palette picture: each pixel is an index into at most 256 colours.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> palette;  // 0xAARRGGBB
  std::vector<std::uint8_t> indices;   // width * height

  IndexedImage() = default;
  IndexedImage(int w, int h, std::vector<std::uint32_t> colours);
  std::uint8_t& At(int x, int y) { return indices[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t At(int x, int y) const { return indices[static_cast<std::size_t>(y) * width + x]; }
};

class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr std::uint32_t Argb(int r, int g, int b, int a = 255) {
  return (static_cast<std::uint32_t>(a & 255) << 24) | (static_cast<std::uint32_t>(r & 255) << 16) |
         (static_cast<std::uint32_t>(g & 255) << 8) | static_cast<std::uint32_t>(b & 255);
}

// The picture as a palette picture when it has at most 256 distinct colours
// (palette in order of first appearance); false otherwise.
bool TryIndex(const RgbImage& image, IndexedImage& out);
RgbImage Expand(const IndexedImage& image);

struct WriteOptions {
  int jpeg_quality = 88;
  // BMP depth: 0 picks 8 bits for pictures of at most 256 colours, else 24.
  int bmp_bits = 0;
};

// Chooses the format by the file's extension, compared case-insensitively:
// png (palette when the picture has at most 256 colours), jpg and jpeg, bmp and
// ico (at most 256x256).
void WritePicture(const std::string& path, const RgbImage& image, const WriteOptions& options = {});

void WritePng(const std::string& path, const RgbImage& image);
void WritePng(const std::string& path, const IndexedImage& image);
void WriteJpeg(const std::string& path, const RgbImage& image, int quality);
void WriteBmp(const std::string& path, const RgbImage& image, int bits);
void WriteBmp(const std::string& path, const IndexedImage& image);
void WriteIco(const std::string& path, const RgbImage& image);

}  // namespace fw::picgen
