// The parts of the Windows bitmap format that BMP and ICO share: the header
// check that runs before anything is allocated, the colour table, and the RLE
// decoder.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/imaging/decoders.h"

namespace fw::imaging::detail {

inline constexpr std::uint32_t kBmpRgb = 0;
inline constexpr std::uint32_t kBmpRle8 = 1;
inline constexpr std::uint32_t kBmpRle4 = 2;
inline constexpr std::uint32_t kBmpBitfields = 3;
inline constexpr std::uint32_t kBmpAlphaBitfields = 6;

struct BmpInfo {
  std::uint32_t header_size = 0;
  int width = 0;
  int height = 0;         // always positive
  bool top_down = false;  // rows stored top row first
  int bits_per_pixel = 0;
  std::uint32_t compression = 0;
  std::size_t palette_offset = 0;  // from the start of the data
  int palette_entry_size = 4;      // 3 in OS/2 version 1 headers
  int palette_count = 0;           // entries present in the file
  std::size_t pixel_offset = 0;    // from the start of the data
  std::uint64_t row_bytes = 0;     // stored row length of uncompressed data
  std::uint32_t image_size = 0;    // stated size of the pixel data; 0 when not given
};

// Reads and checks the header at `offset`. For a .bmp file `offset` is 0 and the
// 14-byte file header comes first; inside an icon there is none, the pixels follow
// the colour table, and the stored height covers the AND mask too (halved here).
// Throws PictureError for anything not shown.
BmpInfo ReadBmpInfo(Bytes data, std::size_t offset, bool in_icon);

// The colour table as ARGB words (opaque), 256 entries; indexes past the stored
// entries are black.
std::array<std::uint32_t, 256> ReadBmpPalette(Bytes data, const BmpInfo& info);

// RLE4 and RLE8. Pixels the data skips (by delta or early line ends) keep colour
// index 0, as in a freshly made bitmap. A file shorter than its stated pixel data
// is cut short and refused; codes that run out within the stated size (a damaged
// stream) show what they drew.
Picture DecodeBmpRle(Bytes data, const BmpInfo& info);

}  // namespace fw::imaging::detail
