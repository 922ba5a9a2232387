// Picture loading by file extension: bmp, ico, wmf, emf, jpg, jpeg, png.
//
// The extension (after the last '.' of the file name, compared case-insensitively)
// picks the decoder. Failures throw PictureError:
//   - no loader for the type:  "Unknown picture file extension (.<ext>)"
//   - file missing/unreadable: "Cannot open file <full path>"
//   - damaged or unsupported:  a short message naming what is wrong, mostly
//                              "Damaged <TYPE> file: <what>"
//   - larger than the bound:   "Picture too large (<W>x<H>)"
// What each type gives:
//   - PNG, JPEG, BMP: the stored pixels; no gamma correction, no EXIF rotation.
//     JPEG CMYK is converted to RGB (Adobe files store it inverted).
//   - ICO: the entry shown for a standard 32x32 icon (a 32x32 entry of the greatest
//     depth, else the nearest size), at that entry's own size.
//   - WMF (placeable header required) and EMF: rendered at their header's size at
//     96 dots per inch; undrawn areas are transparent.
//   - Files cut short are refused, not shown in part (including progressive JPEGs
//     missing their last scans).
// Sizes are checked before any large allocation; no input crashes, hangs or reads
// outside its buffers. Nothing here touches the user interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"

namespace fw::imaging {

// Pictures above this many pixels are refused before any large allocation.
inline constexpr std::uint64_t kMaxPixels = 256ull * 1024 * 1024;

Picture LoadPicture(const std::string& path);

// Decodes bytes already in memory as the given type ("png", "jpg", "bmp", ...).
// Used for the compiled-in skin and by the fuzz targets.
Picture DecodePicture(std::span<const std::uint8_t> data, std::string_view extension);

// The parts of a picture of the given true size that can ever be shown; told the
// size once the header is read.
using ShownParts = std::function<std::vector<PixelRect>(int width, int height)>;

// Like LoadPicture, but only the shown parts are decoded (where the type's decoder
// can stop or skip; elsewhere the picture is decoded whole and only those parts
// are kept). The picture keeps its true width and height; its pixels are stored
// in bands (see picture.h) that cover every shown part, or whole when the parts
// cover all of it. Errors are those of LoadPicture: a file cut short is
// refused even where its missing end would never be shown. A picture kept in part
// keeps the bytes it was decoded from (the file's as read, or a copy of `data`).
Picture LoadPictureParts(const std::string& path, const ShownParts& parts);
Picture DecodePictureParts(std::span<const std::uint8_t> data, std::string_view extension,
                           const ShownParts& parts);

// The same picture storing `parts` (clipped to it): `picture` itself when it
// stores them already (a whole picture always does), otherwise a new one decoded
// from the bytes `picture` keeps, storing just those parts, pixel for pixel what
// a whole decode gives. The file is not read again, so a file changed or removed
// since the load makes no difference. Throws PictureError only for damage in those
// bytes that the new parts reach and the earlier ones did not.
std::shared_ptr<const Picture> PictureWithParts(std::shared_ptr<const Picture> picture,
                                                const std::vector<PixelRect>& parts);

// Frees what the decoders keep for the calling thread (SDL's error text, set by
// the BMP reader). For a thread of one's own that loads pictures and then ends
// before the program does.
void EndPictureThread();

}  // namespace fw::imaging
