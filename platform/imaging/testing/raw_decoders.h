// The plain decoder loops our loaders are measured against: what djpeg and a
// minimal libpng reader do with the same file, without our checks, colour
// conversion to ARGB words or whole-picture buffer. Benchmarks only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fw::imaging::testing {

// Decodes to RGB one row at a time (as djpeg does); returns the pixel count.
std::size_t RawDecodeJpeg(std::span<const std::uint8_t> data);

// Reads every row with libpng's default transforms (none) into one row buffer;
// returns the pixel count.
std::size_t RawDecodePng(std::span<const std::uint8_t> data);

// The same loops asked by the libraries themselves for our pixel words (B, G, R, X
// bytes: libjpeg-turbo's extended colour space, libpng's expand, bgr and filler
// transforms) and writing every row into place in `out`, which is grown to the
// picture and reused from call to call: the decoders' own cost of a load that keeps
// the whole picture. Returns the pixel count.
std::size_t RawDecodeJpegInto(std::span<const std::uint8_t> data, std::vector<std::uint32_t>* out);
std::size_t RawDecodePngInto(std::span<const std::uint8_t> data, std::vector<std::uint32_t>* out);

}  // namespace fw::imaging::testing
