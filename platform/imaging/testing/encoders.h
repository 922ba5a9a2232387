// Encoders for test fixtures: small pictures written in exactly the variant a test
// needs (a PNG colour type, a JPEG colour space or sampling), so the decoders can be
// checked against pixels known in advance. Not linked into the program.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/picture.h"

namespace fw::imaging::testing {

enum class PngKind {
  kRgba8,
  kRgb8,
  kRgb16,
  kGray1,
  kGray8,
  kGrayAlpha8,
  kGray8ColourKey,  // grey with a tRNS grey value: pixels with alpha 0 carry that grey
  kPalette8,        // palette with tRNS alphas, built from the picture's colours
};

// The picture must be representable in the kind (grey kinds need r == g == b,
// kGray1 only black and white, opaque kinds alpha 255).
std::vector<std::uint8_t> EncodePng(const Picture& picture, PngKind kind, bool interlaced = false);

enum class JpegColour { kRgbAsYcc, kGray, kCmykAdobe, kCmykPlain };

struct JpegOptions {
  JpegColour colour = JpegColour::kRgbAsYcc;
  int quality = 100;
  bool progressive = false;
  int luma_h = 1;  // sampling factors of the first component
  int luma_v = 1;
};

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& options);

}  // namespace fw::imaging::testing
