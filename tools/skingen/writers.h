// Encoders for the generated assets. Each returns the file's bytes so that the
// generator writes every file the same way and the output is reproducible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/skingen/canvas.h"

namespace fw::skingen {

using Bytes = std::vector<std::uint8_t>;

// Baseline JPEG with 4:4:4 sampling, so one-pixel edges keep their colour.
Bytes EncodeJpeg(const Image& img, int quality);
Bytes EncodePng(const Image& img);
// Uncompressed 24-bit bottom-up BMP.
Bytes EncodeBmp24(const Image& img);
// An icon file holding one 24-bit image with an all-opaque mask.
Bytes EncodeIco24(const Image& img);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace fw::skingen
