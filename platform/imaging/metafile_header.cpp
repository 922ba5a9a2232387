/*
 * Turns the leading fields of a WMF or EMF into a pixel size, and for an EMF also into the
 * position of its drawing on the reference device. Both size readers check the buffer's length
 * before reading the box, take absolute spans so that a mirrored box still gives a positive size,
 * and pass the result through CheckSize before narrowing it to int. ReadEmfPlacement relies on
 * ReadEmfSize's checks for its own reads.
 */
#include "platform/imaging/metafile_header.h"

#include <cstdlib>

#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"
constexpr std::int64_t kHundredthMmPerInch = 2540;
constexpr std::int64_t kScreenDpi = 96;

// Rounds span * 96 / per_inch to the nearest integer, as MulDiv does.
std::int64_t Scale(std::int64_t span, std::int64_t per_inch) {
  // Needs per_inch above zero. Adding half the divisor rounds a half up: a span of 1000 at 1440
  // per inch gives (96000 + 720) / 1440 = 67.
  const std::int64_t product = std::llabs(span) * kScreenDpi;
  return (product + per_inch / 2) / per_inch;
}

}  // namespace

MetafileSize ReadWmfSize(Bytes data) {
  if (data.size() < 4 || Le32(data.data()) != kPlaceableKey) {
    throw PictureError("Not a placeable WMF file (the placeable header is missing)");
  }
  if (data.size() < kPlaceableSize + kWmfHeaderSize) ThrowDamaged("WMF", "the header is cut short");
  // Widened before subtracting; the coordinates are signed, so a span can reach 65535.
  const std::int64_t left = Le16s(&data[6]), top = Le16s(&data[8]);
  const std::int64_t right = Le16s(&data[10]), bottom = Le16s(&data[12]);
  const std::int64_t inch = Le16(&data[14]);
  // Scale and the inch extents below both divide by this.
  if (inch == 0) ThrowDamaged("WMF", "zero units per inch");
  const std::int64_t width = Scale(right - left, inch), height = Scale(bottom - top, inch);
  CheckSize(width, height, "WMF");
  // The inches come from the box, not from the rounded pixels: 1000 / 1440 is 0.694 inch, while 67
  // pixels would give 0.698.
  return {static_cast<int>(width), static_cast<int>(height),
          static_cast<double>(std::llabs(right - left)) / inch,
          static_cast<double>(std::llabs(bottom - top)) / inch};
}

MetafileSize ReadEmfSize(Bytes data) {
  if (data.size() < 44 || Le32(&data[0]) != 1 || Le32(&data[40]) != kEmfSignature) {
    throw PictureError("Not an EMF file (the header record is missing)");
  }
  const std::uint32_t header_size = Le32(&data[4]);
  // 88 bytes also cover the device fields that ReadEmfPlacement reads, the last ending at byte 87.
  if (header_size < 88 || header_size > data.size()) ThrowDamaged("EMF", "the header is cut short");
  const std::int64_t left = Le32s(&data[24]), top = Le32s(&data[28]);
  const std::int64_t right = Le32s(&data[32]), bottom = Le32s(&data[36]);
  const std::int64_t width = Scale(right - left, kHundredthMmPerInch);
  const std::int64_t height = Scale(bottom - top, kHundredthMmPerInch);
  CheckSize(width, height, "EMF");
  return {static_cast<int>(width), static_cast<int>(height),
          static_cast<double>(std::llabs(right - left)) / kHundredthMmPerInch,
          static_cast<double>(std::llabs(bottom - top)) / kHundredthMmPerInch};
}

EmfPlacement ReadEmfPlacement(Bytes data) {
  // Called only for its exceptions; the size is dropped.
  ReadEmfSize(data);
  EmfPlacement p;
  p.bounds_left = Le32s(&data[8]);
  p.bounds_top = Le32s(&data[12]);
  const double device_x = Le32s(&data[72]), device_y = Le32s(&data[76]);
  const double mm_x = Le32s(&data[80]), mm_y = Le32s(&data[84]);
  // Reference-device pixels per 0.01 mm; a header without a device is taken at
  // the screen's 96 dots per inch.
  const double screen = static_cast<double>(kScreenDpi) / kHundredthMmPerInch;
  // Each axis falls back on its own. 1024 pixels over 320 mm give 0.032, so a frame edge at 1000
  // lands on pixel 32.
  const double kx = device_x > 0 && mm_x > 0 ? device_x / (mm_x * 100) : screen;
  const double ky = device_y > 0 && mm_y > 0 ? device_y / (mm_y * 100) : screen;
  // Edges keep their sign, order and fraction, unlike the spans in ReadEmfSize.
  p.frame_left = Le32s(&data[24]) * kx;
  p.frame_top = Le32s(&data[28]) * ky;
  p.frame_right = Le32s(&data[32]) * kx;
  p.frame_bottom = Le32s(&data[36]) * ky;
  return p;
}

}  // namespace fw::imaging::detail
