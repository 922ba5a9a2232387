// The plain decoder loops our loaders are measured against: what djpeg and a
// minimal libpng reader do with the same file, without our checks, colour
// conversion to ARGB words or whole-picture buffer. Benchmarks only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fw::imaging::testing {

// Decodes to RGB one row at a time (as djpeg does); returns the pixel count.
std::size_t RawDecodeJpeg(std::span<const std::uint8_t> data);

// Reads every row with libpng's default transforms (none) into one row buffer;
// returns the pixel count.
std::size_t RawDecodePng(std::span<const std::uint8_t> data);

}  // namespace fw::imaging::testing
