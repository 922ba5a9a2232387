/*
 * Turns a bitmap header, from a .bmp file or an icon entry, into checked sizes and offsets, and
 * draws run-length coded pixels with them. ReadBmpInfo must run first: ReadBmpPalette and
 * DecodeBmpRle index the data by its BmpInfo without repeating its checks, so they need the same
 * data it was read from. Refusals leave as exceptions, while an RLE stream that runs out may still
 * return a partly drawn picture.
 */
#include "platform/imaging/bmp_format.h"

#include "platform/breath/breath.h"
#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "BMP";
constexpr std::size_t kFileHeaderSize = 14;

}  // namespace

BmpInfo ReadBmpInfo(Bytes data, std::size_t offset, bool in_icon) {
  BmpInfo info;
  std::size_t header_at = offset;
  if (!in_icon) {
    if (data.size() < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
      throw PictureError("Not a BMP file (the \"BM\" signature is missing)");
    }
    header_at = kFileHeaderSize;
  }
  if (header_at + 4 > data.size()) ThrowDamaged(kType, "the header is cut short");
  info.header_size = Le32(&data[header_at]);
  const std::uint8_t* h = &data[header_at];
  const std::size_t available = data.size() - header_at;
  std::int64_t height = 0;
  if (info.header_size == 12) {
    // OS/2 version 1: 16-bit sizes, 3-byte colour table entries.
    if (available < 12) ThrowDamaged(kType, "the header is cut short");
    info.width = Le16(h + 4);
    height = Le16(h + 6);
    info.bits_per_pixel = Le16(h + 10);
    info.palette_entry_size = 3;
  } else if (info.header_size >= 16 && info.header_size <= 1024) {
    // No field past the first 40 bytes is read through h, so a 124-byte header needs just 40 bytes
    // here. Shorter headers lack some fields, hence the size tests below.
    if (available < std::min<std::size_t>(info.header_size, 40) || available < 16) {
      ThrowDamaged(kType, "the header is cut short");
    }
    info.width = Le32s(h + 4);
    height = Le32s(h + 8);
    info.bits_per_pixel = Le16(h + 14);
    info.compression = info.header_size >= 20 ? Le32(h + 16) : kBmpRgb;
    info.image_size = info.header_size >= 24 ? Le32(h + 20) : 0;
  } else {
    ThrowDamaged(kType, "unknown header size " + std::to_string(info.header_size));
  }
  // The height is held in 64 bits, so negating even the lowest 32-bit value cannot overflow.
  if (height < 0) {
    info.top_down = true;
    height = -height;
  }
  if (in_icon) height /= 2;
  CheckSize(info.width, height, kType);
  info.height = static_cast<int>(height);

  switch (info.bits_per_pixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      ThrowDamaged(kType, std::to_string(info.bits_per_pixel) + " bits per pixel");
  }
  if ((info.compression == kBmpRle4 && info.bits_per_pixel != 4) ||
      (info.compression == kBmpRle8 && info.bits_per_pixel != 8)) {
    ThrowDamaged(kType, "run-length coding does not match the depth");
  }
  // DecodeBmpRle starts at the last row and only moves up; it does not look at top_down.
  if ((info.compression == kBmpRle4 || info.compression == kBmpRle8) && info.top_down) {
    ThrowDamaged(kType, "run-length bitmaps cannot be stored top-down");
  }

  // The colour table follows the header (and the three masks of a 40-byte
  // header with bitfields).
  info.palette_offset = header_at + info.header_size;
  if (info.header_size == 40 &&
      (info.compression == kBmpBitfields || info.compression == kBmpAlphaBitfields)) {
    // Three 4-byte masks take 12 bytes, and the alpha variant has a fourth.
    info.palette_offset += info.compression == kBmpBitfields ? 12 : 16;
  }
  if (info.bits_per_pixel <= 8) {
    std::uint32_t count = 1u << info.bits_per_pixel;
    if (info.header_size >= 36) {
      const std::uint32_t used = Le32(h + 32);
      // Zero means a full table, and a larger count is ignored: at 4 bits, 10 gives 10 entries,
      // while 0 or 20 gives 16.
      if (used != 0 && used < count) count = used;
    }
    // Only whole entries that fit in the data count. The comparison keeps the subtraction from
    // wrapping when the table would start past the end.
    const std::size_t room = info.palette_offset < data.size()
                                 ? (data.size() - info.palette_offset) / info.palette_entry_size
                                 : 0;
    info.palette_count = static_cast<int>(std::min<std::size_t>(count, room));
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, stored in 16 bytes.
  info.row_bytes = (static_cast<std::uint64_t>(info.width) * info.bits_per_pixel + 31) / 32 * 4;
  if (in_icon) {
    info.pixel_offset = info.palette_offset +
                        static_cast<std::size_t>(info.palette_count) * info.palette_entry_size;
  } else {
    info.pixel_offset = Le32(&data[10]);
  }
  // Later code subtracts this offset from the data size, which would wrap if the offset were
  // larger.
  if (info.pixel_offset > data.size()) ThrowDamaged(kType, "the pixels lie outside the file");
  const bool uncompressed = info.compression == kBmpRgb || info.compression == kBmpBitfields ||
                            info.compression == kBmpAlphaBitfields;
  // Run-length data has no length that follows from the size, so DecodeBmpRle watches for its end
  // itself.
  if (uncompressed && info.row_bytes * info.height > data.size() - info.pixel_offset) {
    ThrowDamaged(kType, "data ends early");
  }
  return info;
}

std::array<std::uint32_t, 256> ReadBmpPalette(Bytes data, const BmpInfo& info) {
  std::array<std::uint32_t, 256> palette;
  palette.fill(0xFF000000u);
  for (int i = 0; i < info.palette_count; ++i) {
    const std::uint8_t* entry =
        &data[info.palette_offset + static_cast<std::size_t>(i) * info.palette_entry_size];
    // Entries are stored blue, green, red; a fourth byte, where present, is ignored.
    palette[i] = 0xFF000000u | static_cast<std::uint32_t>(entry[2]) << 16 |
                 static_cast<std::uint32_t>(entry[1]) << 8 | entry[0];
  }
  return palette;
}

Picture DecodeBmpRle(Bytes data, const BmpInfo& info) {
  const std::array<std::uint32_t, 256> palette = ReadBmpPalette(data, info);
  const bool four_bit = info.compression == kBmpRle4;
  Picture picture = NewPicture(info.width, info.height, palette[0]);
  // Rows are stored bottom-up: row 0 of the data is the picture's last row.
  std::int64_t x = 0;
  std::int64_t y = info.height - 1;
  // Drops pixels outside the picture but still advances x. A delta can carry x past the right edge
  // or y above the top.
  auto put = [&](int index) {
    if (x < info.width && y >= 0)
      picture.At(static_cast<int>(x), static_cast<int>(y)) = palette[index];
    ++x;
  };
  std::size_t pos = info.pixel_offset;
  const std::size_t end = data.size();
  // With 600 bytes left, a stated size of 1000 or 0 makes running out an error; a stated 500
  // returns what was drawn.
  const bool whole_stated_size =
      info.image_size != 0 && info.image_size <= data.size() - info.pixel_offset;
  auto ran_out = [&] {
    if (!whole_stated_size) ThrowDamaged(kType, "data ends early");
  };
  while (true) {
    if (y < 0) return picture;  // Codes past the last row have nowhere to draw.
    if (end - pos < 2) {
      ran_out();
      return picture;
    }
    const int count = data[pos];
    const int value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      // A run is clipped at the right edge and does not wrap; only an end-of-line or delta code
      // changes the row. In RLE4 the two nibbles alternate: count 5 with value 0x12 draws 1, 2, 1,
      // 2, 1.
      for (int i = 0; i < count && x < info.width; ++i) {
        put(four_bit ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      --y;
      breath::LetPageBreathe();
    } else if (value == 1) {  // end of bitmap
      return picture;
    } else if (value == 2) {  // delta: move right and up
      if (end - pos < 2) {
        ran_out();
        return picture;
      }
      x += data[pos];
      y -= data[pos + 1];
      pos += 2;
    } else {  // an absolute run of `value` pixels, padded to a 16-bit boundary
      // Five 4-bit pixels take 3 bytes, padded to 4.
      const std::size_t bytes = four_bit ? (static_cast<std::size_t>(value) + 1) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~static_cast<std::size_t>(1);
      if (end - pos < bytes) {
        ran_out();
        return picture;
      }
      for (int i = 0; i < value && x < info.width; ++i) {
        const std::uint8_t b = data[pos + (four_bit ? i / 2 : i)];
        put(four_bit ? (i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      // Skips the whole run even if drawing stopped at the edge, so the next code is read from the
      // right place. A pad byte missing at the very end is tolerated.
      pos += std::min(padded, end - pos);
    }
  }
}

}  // namespace fw::imaging::detail
