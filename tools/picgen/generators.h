// Procedural pictures for the sample issue and for test fixtures.
//
// Every kind draws a picture of exactly the asked size from the size and a seed
// alone, so the same arguments give the same pixels on every run. The pictures
// scale with their size: a 320x200 and a 1600x1200 plasma show the same scene.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tools/picgen/image_io.h"

namespace fw::picgen {

using Generator = RgbImage (*)(int width, int height, std::uint64_t seed);

struct Kind {
  std::string_view name;
  std::string_view summary;
  Generator make;
};

std::span<const Kind> Kinds();

// Throws std::invalid_argument for an unknown kind or a size outside 1..16384.
RgbImage Generate(std::string_view kind, int width, int height, std::uint64_t seed = 1);

// Fixture pictures with exactly known pixels.
//
// Coordinates: red = x mod 256, green = y mod 256, blue = (x div 256) * 16 +
// (y div 256) (each quotient mod 16), opaque; any shown pixel tells where in the
// picture it came from.
std::uint32_t CoordsPixel(int x, int y);
// Testcard: black inside, a one-pixel white frame, and 8x8 corner squares in
// red (top left), green (top right), blue (bottom left) and yellow (bottom right).
inline constexpr std::uint32_t kTestcardTopLeft = 0xFFFF0000u;
inline constexpr std::uint32_t kTestcardTopRight = 0xFF00FF00u;
inline constexpr std::uint32_t kTestcardBottomLeft = 0xFF0000FFu;
inline constexpr std::uint32_t kTestcardBottomRight = 0xFFFFFF00u;

}  // namespace fw::picgen
