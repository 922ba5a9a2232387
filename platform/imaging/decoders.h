// The decoders behind LoadPicture/DecodePicture, one per picture type, and the
// checks they share. Every decoder takes the whole file in memory, throws
// PictureError on anything it cannot show, and never reads outside `data`.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/imaging/picture.h"

namespace fw::imaging::detail {

using Bytes = std::span<const std::uint8_t>;

Picture DecodePng(Bytes data);
Picture DecodeJpeg(Bytes data);
Picture DecodeBmp(Bytes data);
Picture DecodeIco(Bytes data);
Picture DecodeWmf(Bytes data);
Picture DecodeEmf(Bytes data);

// Refuses sizes that are not positive or exceed kMaxPixels, before anything is
// allocated for them. `type` names the format in the message ("PNG").
void CheckSize(std::int64_t width, std::int64_t height, const char* type);

// A picture of the given size (already checked) filled with `fill`. Large pictures
// are backed by huge pages where the system offers them: first touching tens of
// megabytes in 4 KB pages can cost more than decoding the picture.
Picture NewPicture(int width, int height, std::uint32_t fill = 0xFF000000u);

// "Damaged <type> file: <what>".
[[noreturn]] void ThrowDamaged(const char* type, const std::string& what);

// Little-endian field readers; the caller has checked the bounds.
inline std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t Le32s(const std::uint8_t* p) {
  return static_cast<std::int32_t>(Le32(p));
}
inline std::int16_t Le16s(const std::uint8_t* p) {
  return static_cast<std::int16_t>(Le16(p));
}

}  // namespace fw::imaging::detail
