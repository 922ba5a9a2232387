// ICO: our own directory reader. It shows the entry Windows draws for a standard
// 32x32 icon: a 32x32 entry of the greatest colour depth, otherwise the entry
// nearest in size (the larger one on a tie), at that entry's own size. Bitmap
// entries take their transparency from the alpha of a 32-bit entry or else from
// the AND mask; PNG entries go through the PNG decoder.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/imaging/bmp_format.h"
#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "ICO";
constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr int kStandardSize = 32;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct IconEntry {
  int width = 0;
  int height = 0;
  int depth = 0;
  Bytes bytes;
};

bool IsPng(Bytes bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
}

// The colour depth an entry really has, when the directory leaves it 0.
int StoredDepth(Bytes bytes) {
  if (IsPng(bytes)) {
    if (bytes.size() < 26) return 0;
    const int bit_depth = bytes[24];
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return bytes[25] < 7 ? bit_depth * kChannels[bytes[25]] : 0;
  }
  return bytes.size() >= 16 ? Le16(&bytes[14]) : 0;
}

// Windows reads the picture's colours bottom-up from a DIB without file header;
// SDL cannot, as the stored height also counts the mask.
Picture DecodeDib(Bytes bytes) {
  const BmpInfo info = ReadBmpInfo(bytes, 0, /*in_icon=*/true);
  if (info.compression != kBmpRgb) ThrowDamaged(kType, "compressed bitmap entries are not shown");
  const std::array<std::uint32_t, 256> palette = ReadBmpPalette(bytes, info);
  const std::uint64_t mask_row_bytes = (static_cast<std::uint64_t>(info.width) + 31) / 32 * 4;
  const std::uint64_t colour_bytes = info.row_bytes * info.height;
  const std::size_t room = bytes.size() - info.pixel_offset;
  if (colour_bytes > room) ThrowDamaged(kType, "data ends early");
  // 32-bit entries may omit the mask; smaller ones cannot be shown without it.
  const bool has_mask = colour_bytes + mask_row_bytes * info.height <= room;
  if (!has_mask && info.bits_per_pixel != 32) ThrowDamaged(kType, "data ends early");

  Picture picture = NewPicture(info.width, info.height);
  bool any_alpha = false;
  for (int row = 0; row < info.height; ++row) {
    const int y = info.top_down ? row : info.height - 1 - row;
    const std::uint8_t* src = &bytes[info.pixel_offset + row * info.row_bytes];
    for (int x = 0; x < info.width; ++x) {
      std::uint32_t p = 0;
      switch (info.bits_per_pixel) {
        case 1:
          p = palette[(src[x / 8] >> (7 - x % 8)) & 1];
          break;
        case 4:
          p = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
          break;
        case 8:
          p = palette[src[x]];
          break;
        case 16: {
          const unsigned v = Le16(src + 2 * x);  // 5-5-5
          const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
          p = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
          break;
        }
        case 24:
          p = 0xFF000000u | src[3 * x + 2] << 16 | src[3 * x + 1] << 8 | src[3 * x];
          break;
        case 32:
          p = Le32(src + 4 * x);
          any_alpha = any_alpha || (p >> 24) != 0;
          break;
      }
      picture.At(x, y) = p;
    }
  }
  // A 32-bit entry whose alpha is all zero was made for the mask alone.
  const bool use_alpha = info.bits_per_pixel == 32 && any_alpha;
  if (!use_alpha && info.bits_per_pixel == 32) {
    for (std::uint32_t& p : picture.pixels) p |= 0xFF000000u;
  }
  if (!use_alpha && has_mask) {
    const std::size_t mask_at = info.pixel_offset + colour_bytes;
    for (int row = 0; row < info.height; ++row) {
      const int y = info.top_down ? row : info.height - 1 - row;
      const std::uint8_t* mask = &bytes[mask_at + row * mask_row_bytes];
      for (int x = 0; x < info.width; ++x) {
        if ((mask[x / 8] >> (7 - x % 8)) & 1) picture.At(x, y) &= 0x00FFFFFFu;
      }
    }
  }
  return picture;
}

bool Better(const IconEntry& a, const IconEntry& b) {
  const auto distance = [](const IconEntry& e) {
    return std::abs(e.width - kStandardSize) + std::abs(e.height - kStandardSize);
  };
  if (distance(a) != distance(b)) return distance(a) < distance(b);
  if (a.width * a.height != b.width * b.height) return a.width * a.height > b.width * b.height;
  return a.depth > b.depth;
}

}  // namespace

namespace {

Picture DecodeWholeIco(Bytes data) {
  if (data.size() < kDirectoryHeader || Le16(&data[0]) != 0 || Le16(&data[2]) != 1) {
    throw PictureError("Not an ICO file (the icon directory is missing)");
  }
  const int count = Le16(&data[4]);
  if (count == 0) ThrowDamaged(kType, "the icon holds no pictures");
  if (kDirectoryHeader + static_cast<std::size_t>(count) * kEntrySize > data.size()) {
    ThrowDamaged(kType, "the directory is cut short");
  }
  std::vector<IconEntry> entries;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = &data[kDirectoryHeader + static_cast<std::size_t>(i) * kEntrySize];
    const std::uint64_t size = Le32(e + 8), offset = Le32(e + 12);
    if (offset > data.size() || size > data.size() - offset) ThrowDamaged(kType, "data ends early");
    IconEntry entry;
    entry.width = e[0] == 0 ? 256 : e[0];
    entry.height = e[1] == 0 ? 256 : e[1];
    entry.bytes = data.subspan(offset, size);
    entry.depth = Le16(e + 6) != 0 ? Le16(e + 6) : StoredDepth(entry.bytes);
    entries.push_back(entry);
  }
  const IconEntry& chosen =
      *std::min_element(entries.begin(), entries.end(),
                        [](const IconEntry& a, const IconEntry& b) { return Better(a, b); });
  if (IsPng(chosen.bytes)) return DecodePng(chosen.bytes);
  return DecodeDib(chosen.bytes);
}

}  // namespace

// Whole decodes only: what is kept is cut from the whole picture.
Picture DecodeIco(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeIco(data), parts);
}

}  // namespace fw::imaging::detail
