// Writes Windows bitmaps and icons byte by byte for the tests, in exactly the
// variant a test names, so the decoders meet each header and depth on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/imaging/picture.h"

namespace fw::imaging::testing {

// Builds whole BMP and ICO files in memory for decoder tests. ByteWriter collects the bytes,
// little-endian, and WriteDib appends header, masks, palette and padded rows to it. WriteBmp puts
// a file header in front and fills in its size and pixel offset once the lengths are known, while
// WriteIconDib has WriteDib store a doubled height and then adds the mask rows that account for
// the second half. WriteIco places finished images behind a directory of their sizes and offsets.
// WriteRleBmp writes its own headers, since its pixel codes come ready-made.
struct ByteWriter {
  std::vector<std::uint8_t> bytes;
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
  // Overwrites four bytes that were appended earlier, so at + 4 must not pass the end; used for
  // sizes that are known only later.
  void At32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void Pad4() {
    while (bytes.size() % 4) U8(0);
  }
};

enum class BmpHeader { kOs2V1, kInfo40, kV4, kV5 };

struct BmpFormat {
  BmpHeader header = BmpHeader::kInfo40;
  int bits = 24;
  bool top_down = false;
  bool bitfields = false;                 // BI_BITFIELDS with the masks below
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// Each mask must be one unbroken run of at most 8 bits, or 8 - width below would go negative. With
// a green mask of 0x07E0, shift is 5 and width 6, so green 0x80 becomes 0x80 >> 2 = 32 and lands
// as 32 << 5 = 0x400.
inline std::uint32_t PackMasked(std::uint32_t argb, const std::uint32_t masks[4]) {
  std::uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const std::uint32_t m = masks[c];
    // A channel without a mask is dropped; the search below for its lowest set bit would find
    // nothing to stop at.
    if (m == 0) continue;
    int shift = 0, width = 0;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + width < 32 && ((m >> (shift + width)) & 1)) ++width;
    const std::uint32_t v8 = (argb >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF;
    out |= (v8 >> (8 - width)) << shift;
  }
  return out;
}

// The colour table used for depths up to 8: the picture's distinct colours.
inline std::vector<std::uint32_t> PaletteOf(const Picture& picture) {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t p : picture.pixels) {
    bool known = false;
    for (std::uint32_t q : palette) known = known || q == p;
    if (!known) palette.push_back(p);
  }
  return palette;
}

// The DIB (header, masks, colour table, rows) without the file header; `height_factor`
// is 2 inside icons, where the stored height includes the mask.
inline void WriteDib(ByteWriter* w, const Picture& picture, const BmpFormat& f,
                     int height_factor = 1) {
  const int height = picture.height * height_factor * (f.top_down ? -1 : 1);
  const std::vector<std::uint32_t> palette =
      f.bits <= 8 ? PaletteOf(picture) : std::vector<std::uint32_t>{};
  if (f.header == BmpHeader::kOs2V1) {
    w->U32(12), w->U16(picture.width), w->U16(height), w->U16(1), w->U16(f.bits);
  } else {
    const std::uint32_t size = f.header == BmpHeader::kInfo40 ? 40
                               : f.header == BmpHeader::kV4   ? 108
                                                              : 124;
    w->U32(size), w->U32(picture.width), w->U32(static_cast<std::uint32_t>(height)), w->U16(1),
        w->U16(f.bits);
    w->U32(f.bitfields ? 3 : 0), w->U32(0), w->U32(2835), w->U32(2835);
    w->U32(static_cast<std::uint32_t>(palette.size())), w->U32(0);
    if (size > 40) {
      for (int c = 0; c < 4; ++c) w->U32(f.masks[c]);
      w->U32(0x73524742);  // 'sRGB'
      // 40 header bytes, 16 of masks and 4 of colour space make 60, which leaves 48 zeros for V4
      // and 64 for V5.
      for (std::uint32_t i = 0; i < size - 60; ++i) w->U8(0);
    } else if (f.bitfields) {
      for (int c = 0; c < 3; ++c) w->U32(f.masks[c]);
    }
  }
  for (std::uint32_t p : palette) {
    w->U8(p), w->U8(p >> 8), w->U8(p >> 16);
    if (f.header != BmpHeader::kOs2V1) w->U8(0);
  }
  for (int row = 0; row < picture.height; ++row) {
    const int y = f.top_down ? row : picture.height - 1 - row;
    // Rows are padded from their own start, because what precedes them need not be a multiple of
    // 4: an OS/2 header with two colours takes 12 + 6 = 18 bytes.
    const std::size_t row_start = w->bytes.size();
    unsigned acc = 0;
    int acc_bits = 0;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      if (f.bits <= 8) {
        unsigned index = 0;
        while (palette[index] != p) ++index;
        // Earlier pixels end up in the higher bits: 4-bit indices 1 and 2 give 0x12. The picture
        // may hold at most 2^bits colours, or an index would spill into its neighbour.
        acc = acc << f.bits | index;
        acc_bits += f.bits;
        if (acc_bits == 8) w->U8(acc), acc = 0, acc_bits = 0;
      } else if (f.bits == 16) {
        w->U16(f.bitfields ? PackMasked(p, f.masks)
                           : ((p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31)));
      } else if (f.bits == 24) {
        w->U8(p), w->U8(p >> 8), w->U8(p >> 16);
      } else {
        w->U32(f.bitfields ? PackMasked(p, f.masks) : p);
      }
    }
    // A part-filled last byte is moved to the high end: five 1-bit pixels shift left by 3.
    if (acc_bits) w->U8(acc << (8 - acc_bits));
    while ((w->bytes.size() - row_start) % 4) w->U8(0);
  }
}

inline std::vector<std::uint8_t> WriteBmp(const Picture& picture, const BmpFormat& f) {
  ByteWriter w;
  w.U8('B'), w.U8('M'), w.U32(0), w.U32(0), w.U32(0);
  ByteWriter dib;
  WriteDib(&dib, picture, f);
  // The pixel offset: header plus masks plus colour table, i.e. the DIB minus its rows.
  const std::size_t rows = static_cast<std::size_t>(picture.height) *
                           ((static_cast<std::size_t>(picture.width) * f.bits + 31) / 32 * 4);
  w.bytes.insert(w.bytes.end(), dib.bytes.begin(), dib.bytes.end());
  w.At32(2, static_cast<std::uint32_t>(w.bytes.size()));
  // For 3 x 2 pixels at 24 bits a row takes 12 bytes, so the file has 14 + 40 + 24 = 78 bytes and
  // the pixels start at 78 - 24 = 54.
  w.At32(10, static_cast<std::uint32_t>(w.bytes.size() - rows));
  return w.bytes;
}

// An RLE bitmap from a hand-written code stream, with the given colour table.
inline std::vector<std::uint8_t> WriteRleBmp(int width, int height, int bits,
                                             const std::vector<std::uint32_t>& palette,
                                             const std::vector<std::uint8_t>& codes,
                                             bool state_size = true) {
  ByteWriter w;
  w.U8('B'), w.U8('M'), w.U32(0), w.U32(0), w.U32(0);
  w.U32(40), w.U32(width), w.U32(height), w.U16(1), w.U16(bits);
  w.U32(bits == 4 ? 2 : 1), w.U32(state_size ? static_cast<std::uint32_t>(codes.size()) : 0);
  w.U32(0), w.U32(0), w.U32(static_cast<std::uint32_t>(palette.size())), w.U32(0);
  for (std::uint32_t p : palette) w.U8(p), w.U8(p >> 8), w.U8(p >> 16), w.U8(0);
  // Must come before the codes are appended, while the current size is still the pixel offset.
  w.At32(10, static_cast<std::uint32_t>(w.bytes.size()));
  w.bytes.insert(w.bytes.end(), codes.begin(), codes.end());
  w.At32(2, static_cast<std::uint32_t>(w.bytes.size()));
  return w.bytes;
}

struct IconImage {
  int directory_width;  // as written in the directory (0 means 256)
  int directory_height;
  int directory_bits;              // 0 leaves the depth to the image's own header
  std::vector<std::uint8_t> data;  // a DIB (see WriteIconDib) or a PNG file
};

// A DIB for an icon entry: colours, then the AND mask (1 = transparent).
inline std::vector<std::uint8_t> WriteIconDib(const Picture& picture, int bits,
                                              const std::vector<bool>& transparent = {}) {
  ByteWriter w;
  BmpFormat f;
  f.bits = bits;
  WriteDib(&w, picture, f, 2);
  const std::size_t mask_row = (static_cast<std::size_t>(picture.width) + 31) / 32 * 4;
  for (int row = 0; row < picture.height; ++row) {
    const int y = picture.height - 1 - row;
    std::vector<std::uint8_t> bytes(mask_row, 0);
    for (int x = 0; x < picture.width; ++x) {
      // Indexed top-down like the picture, so a non-empty vector needs width * height flags; an
      // empty one leaves the mask all zero.
      if (!transparent.empty() && transparent[static_cast<std::size_t>(y) * picture.width + x]) {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        bytes[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    w.bytes.insert(w.bytes.end(), bytes.begin(), bytes.end());
  }
  return w.bytes;
}

inline std::vector<std::uint8_t> WriteIco(const std::vector<IconImage>& images) {
  ByteWriter w;
  w.U16(0), w.U16(1), w.U16(static_cast<unsigned>(images.size()));
  // Image data starts after the 6-byte header and 16 bytes per entry, so at 38 for two images. The
  // offset advances in directory order, and the data must be appended in that same order.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const IconImage& image : images) {
    w.U8(image.directory_width), w.U8(image.directory_height), w.U8(0), w.U8(0);
    w.U16(1), w.U16(image.directory_bits), w.U32(static_cast<std::uint32_t>(image.data.size()));
    w.U32(offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const IconImage& image : images)
    w.bytes.insert(w.bytes.end(), image.data.begin(), image.data.end());
  return w.bytes;
}

}  // namespace fw::imaging::testing
