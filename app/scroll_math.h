// Conversions between scroll-thumb positions and list or page positions.
//
// The thumb-to-position conversions keep a 64-bit significand (long double, the
// x87 extended format) in the middle step, the position-to-thumb conversions
// round every step to a double: at exact halves the precision decides which way
// Round goes, and both directions must land where users have always seen them.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace fw::app {

// Round to nearest, ties to even.
inline std::int32_t RoundEven(long double x) {
  return static_cast<std::int32_t>(std::nearbyintl(x));
}

// ListTop for a list thumb at thumbTop (track 166..256) over count files.
inline std::int32_t ListTopForThumb(std::int32_t thumbTop, std::int32_t count) {
  const double p = static_cast<double>(static_cast<long double>(thumbTop - 166) / 90 * 100);
  const long double x = static_cast<long double>(count - 10) / 100 * p;
  return RoundEven(x);
}

// List thumb top for ListTop over count files (more than ten).
inline std::int32_t ListThumbForTop(std::int32_t listTop, std::int32_t count) {
  double q = static_cast<double>(listTop) / (count - 10);
  q = q * 100;
  q = q * 0.9;
  return RoundEven(q) + 166;
}

// PageTargetTop for a page thumb at thumbTop (track 178..618); range = |V - H|.
inline std::int32_t PageTargetForThumb(std::int32_t thumbTop, std::int32_t range) {
  const double p = static_cast<double>(static_cast<long double>(thumbTop - 178) / 440 * 100);
  const long double x = static_cast<long double>(range) / 100 * p;
  return RoundEven(0 - x);
}

// Page thumb top for a page top; range = |V - H| (not 0).
inline std::int32_t PageThumbForTop(std::int32_t top, std::int32_t range) {
  double q = static_cast<double>(std::abs(top)) / range;
  q = q * 100;
  q = q * 4.4;
  return RoundEven(q) + 178;
}

}  // namespace fw::app
