// Helpers shared by the picture tests: fixture pictures and pixel comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imaging/picture.h"

namespace fw::imaging::testing {

// Builds synthetic pictures, compares decoded ones against them and gives tests a scratch
// directory for their files. BlockPicture fills its pixels through Argb, and PicturesMatch judges
// pairs of pixels by ChannelDistance, so the pixel helpers share one layout: alpha in the top
// byte, then red, green and blue. TempDir works apart from them and owns its directory until it is
// destroyed.
inline std::uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// Largest difference of any channel between two pixels.
inline int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Both bytes become signed before the subtraction, so 0x10 against 0x20 gives -16 and a
    // distance of 16 rather than a wrapped unsigned value.
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

// Equal size, and every pixel within `tolerance` per channel; reports the first
// difference.
inline ::testing::AssertionResult PicturesMatch(const Picture& actual, const Picture& expected,
                                                int tolerance) {
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
           << "x" << expected.height;
  }
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      // The comparison is strict, so tolerance 0 demands identical words, including the colour
      // stored under fully transparent pixels.
      if (ChannelDistance(actual.At(x, y), expected.At(x, y)) > tolerance) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is " << std::hex << actual.At(x, y)
               << ", expected " << expected.At(x, y) << " (tolerance " << std::dec << tolerance
               << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// A picture of flat blocks in distinct colours, so lossy coders keep the block
// centres; grey pictures repeat one value in all three channels.
inline Picture BlockPicture(int width, int height, int block, bool grey, bool with_alpha) {
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int bx = x / block, by = y / block;
      // Block (1,0) gets 97, 53, 17 and block (0,1) gets 31, 149, 211; the remainder keeps larger
      // sums within a byte.
      const int r = (bx * 97 + by * 31) % 256, g = (bx * 53 + by * 149) % 256,
                b = (bx * 17 + by * 211) % 256;
      // With alpha, the top left block is fully transparent (0) and the one to its right has 80.
      const int a = with_alpha ? (bx * 80 + by * 40) % 256 : 255;
      picture.At(x, y) = grey ? Argb(a, r, r, r) : Argb(a, r, g, b);
    }
  }
  return picture;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fw-imaging-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the directory, so it needs a writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string full = (path_ / name).string();
    std::ofstream(full, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The stream was a temporary, so the file is already closed when its path is returned.
    return full;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace fw::imaging::testing
