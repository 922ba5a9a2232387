// PNG through libpng's classic API, decoding straight into the picture's words.
//
// libpng reports errors by longjmp. Each stage that may fail runs in its own small
// function holding only plain C objects, so no C++ destructor is ever skipped; the
// C++ side allocates between the stages. Gamma is not applied, which gives the
// stored values as other Windows and Linux viewers show them.
#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "PNG";

// deflate cannot expand data by more than 1032:1, so a file this much smaller
// than its rows claims a size its data cannot hold.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct PngSource {
  Bytes data;
  std::size_t pos = 0;
  char message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof(source->message), "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep out, std::size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > source->data.size() - source->pos) png_error(png, "data ends early");
  std::memcpy(out, source->data.data() + source->pos, count);
  source->pos += count;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  int interlace = 0;
  std::size_t rowbytes = 0;
  // Palette pictures stored row by row are read as one index a byte and mapped
  // through this table, which is quicker than libpng's chain of transforms.
  bool indexed = false;
  std::uint32_t palette[256] = {};
  // Plain 8-bit RGB stored row by row is read as it is stored and made into words
  // in one pass, where libpng's filler and bgr transforms take two.
  bool rgb = false;
};

void FillPalette(png_structp png, png_infop info, PngHeader* header) {
  std::fill(std::begin(header->palette), std::end(header->palette), 0xFF000000u);
  png_colorp colours = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE) {
    for (int i = 0; i < count && i < 256; ++i) {
      header->palette[i] = 0xFF000000u | static_cast<std::uint32_t>(colours[i].red) << 16 |
                           static_cast<std::uint32_t>(colours[i].green) << 8 | colours[i].blue;
    }
  }
  png_bytep alphas = nullptr;
  int alpha_count = 0;
  if (png_get_tRNS(png, info, &alphas, &alpha_count, nullptr) & PNG_INFO_tRNS) {
    for (int i = 0; i < alpha_count && i < 256; ++i) {
      header->palette[i] =
          (header->palette[i] & 0x00FFFFFFu) | static_cast<std::uint32_t>(alphas[i]) << 24;
    }
  }
}

// Reads the chunks before the pixels and sets the transforms that give 8-bit
// BGRA (ARGB words on little-endian machines).
bool ReadHeader(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->color_type,
               &header->interlace, nullptr, nullptr);
  if (header->color_type == PNG_COLOR_TYPE_PALETTE && header->interlace == PNG_INTERLACE_NONE) {
    header->indexed = true;
    FillPalette(png, info, header);
    png_set_packing(png);
    png_read_update_info(png, info);
    header->rowbytes = png_get_rowbytes(png, info);
    return true;
  }
  if (header->color_type == PNG_COLOR_TYPE_RGB && header->bit_depth == 8 &&
      header->interlace == PNG_INTERLACE_NONE && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    header->rgb = true;
    png_read_update_info(png, info);
    header->rowbytes = png_get_rowbytes(png, info);
    return true;
  }
  if (header->color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (header->color_type == PNG_COLOR_TYPE_GRAY && header->bit_depth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (header->bit_depth == 16) png_set_strip_16(png);
  if (header->color_type == PNG_COLOR_TYPE_GRAY ||
      header->color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if constexpr (std::endian::native == std::endian::little) {
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  } else {
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->rowbytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // The end of the compressed stream and the chunks after it are checked too: a
  // stream cut short there is a damaged file even when every row arrived.
  png_read_end(png, nullptr);
  return true;
}

// Reads rows down to the last planned one and stops there (checking the end of
// the file only when that is the last row). Rows outside the bands are read into
// `row` and dropped; rows inside land in their band, straight when the band spans
// the whole width, else through `row`. Each band row is made just before it is
// written (see GrowPixels).
bool ReadPlannedRows(png_structp png, const PngHeader& header, const PixelBand* bands,
                     std::size_t count, png_bytep row, Picture* picture) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_uint_32 y = 0;
  std::uint32_t* const pixels = picture->pixels.data();
  for (std::size_t b = 0; b < count; ++b) {
    const PixelRect& r = bands[b].rect;
    for (; y < static_cast<png_uint_32>(r.top); ++y) png_read_row(png, row, nullptr);
    const bool straight =
        !header.indexed && !header.rgb && r.width == static_cast<int>(header.width);
    std::size_t end = bands[b].offset;
    for (; y < static_cast<png_uint_32>(r.Bottom()); ++y) {
      std::uint32_t* dest = pixels + end;
      end += static_cast<std::size_t>(r.width);
      ExtendPixels(picture, end);
      if (straight) {
        png_read_row(png, reinterpret_cast<png_bytep>(dest), nullptr);
      } else if (header.indexed) {
        png_read_row(png, row, nullptr);
        const png_bytep indices = row + r.left;
        for (int x = 0; x < r.width; ++x) dest[x] = header.palette[indices[x]];
      } else if (header.rgb) {
        png_read_row(png, row, nullptr);
        const png_bytep rgb = row + static_cast<std::size_t>(r.left) * 3;
        for (int x = 0; x < r.width; ++x) {
          dest[x] = 0xFF000000u | static_cast<std::uint32_t>(rgb[3 * x]) << 16 |
                    static_cast<std::uint32_t>(rgb[3 * x + 1]) << 8 | rgb[3 * x + 2];
        }
      } else {
        png_read_row(png, row, nullptr);
        std::memcpy(dest, row + static_cast<std::size_t>(r.left) * 4,
                    static_cast<std::size_t>(r.width) * 4);
      }
    }
  }
  // The end of the compressed stream and the chunks after it are checked too: a
  // stream cut short there is a damaged file even when every row arrived.
  if (y == header.height) png_read_end(png, nullptr);
  return true;
}

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Whether the chunks run whole from the signature to the end chunk: for a file
// read only down to its last shown row, what tells a file cut short.
bool ChunksComplete(Bytes data) {
  std::size_t pos = 8;
  while (data.size() - pos >= 12) {
    const std::uint32_t length = Be32(&data[pos]);
    if (length > data.size() - pos - 12) return false;
    const bool end = std::memcmp(&data[pos + 4], "IEND", 4) == 0;
    pos += 12 + static_cast<std::size_t>(length);
    if (end) return true;
  }
  return false;
}

int StoredChannels(int color_type) {
  switch (color_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

struct PngHandles {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngHandles() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

Picture DecodePng(Bytes data, const ShownParts* parts) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
    throw PictureError("Not a PNG file (the signature is missing)");
  }
  PngSource source{data};
  PngHandles handles;
  handles.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
  if (handles.png == nullptr) throw PictureError("Out of memory reading PNG");
  handles.info = png_create_info_struct(handles.png);
  if (handles.info == nullptr) throw PictureError("Out of memory reading PNG");
  png_set_read_fn(handles.png, &source, OnRead);
  // Our own limit applies; libpng's default of 1,000,000 per side would refuse 1x1,500,000.
  png_set_user_limits(handles.png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(handles.png, 64u * 1024 * 1024);

  PngHeader header;
  if (!ReadHeader(handles.png, handles.info, &header)) ThrowDamaged(kType, source.message);
  CheckSize(header.width, header.height, kType);
  const std::uint64_t stored_bytes = (static_cast<std::uint64_t>(header.width) * header.bit_depth *
                                          StoredChannels(header.color_type) / 8 +
                                      1) *
                                     header.height;
  if (stored_bytes / kMaxDeflateRatio > data.size()) {
    ThrowDamaged(kType, "the data cannot hold " + std::to_string(header.width) + "x" +
                            std::to_string(header.height) + " pixels");
  }
  const std::size_t bytes_per_pixel = header.indexed ? 1 : header.rgb ? 3 : 4;
  if (header.rowbytes != static_cast<std::size_t>(header.width) * bytes_per_pixel) {
    ThrowDamaged(kType, "unexpected row layout");
  }

  const int width = static_cast<int>(header.width);
  const int height = static_cast<int>(header.height);
  // Interlaced files spread every row over seven passes: they are read whole.
  if (header.interlace != PNG_INTERLACE_NONE) {
    Picture picture = NewPicture(width, height);
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
      rows[y] = reinterpret_cast<png_bytep>(&picture.pixels[static_cast<std::size_t>(y) * width]);
    }
    if (!ReadRows(handles.png, rows.data())) ThrowDamaged(kType, source.message);
    return KeepPlanned(std::move(picture), parts);
  }

  const BandPlan plan = PlanBands(width, height, parts);
  Picture picture = ReservePlannedPicture(width, height, plan);
  std::vector<png_byte> row(header.rowbytes);
  const std::vector<PixelBand> bands = picture.StoredBands();
  if (!ReadPlannedRows(handles.png, header, bands.data(), bands.size(), row.data(), &picture)) {
    ThrowDamaged(kType, source.message);
  }
  GrowPixels(&picture, PlannedWords(picture));
  if (plan.End() < height && !ChunksComplete(data)) ThrowDamaged(kType, "data ends early");
  return picture;
}

}  // namespace fw::imaging::detail
