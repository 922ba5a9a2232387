// Picture loading by file extension: bmp, ico, wmf, emf, jpg, jpeg, png.
//
// The extension (after the last '.' of the file name, compared case-insensitively)
// picks the decoder. Failures throw PictureError:
//   - no loader for the type:  "Unknown picture file extension (.<ext>)"
//   - file missing/unreadable: "Cannot open file <full path>"
//   - damaged or unsupported:  a short message naming what is wrong
//   - larger than the bound:   "Picture too large (<W>x<H>)"
// Nothing here touches the user interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture.h"

namespace fw::imaging {

// Pictures above this many pixels are refused before any large allocation.
inline constexpr std::uint64_t kMaxPixels = 256ull * 1024 * 1024;

Picture LoadPicture(const std::string& path);

// Decodes bytes already in memory as the given type ("png", "jpg", "bmp", ...).
// Used for the compiled-in skin and by the fuzz targets.
Picture DecodePicture(std::span<const std::uint8_t> data, std::string_view extension);

}  // namespace fw::imaging
