/*
 * Turns a Picture's 32-bit pixel words into complete PNG or JPEG files held in memory. Both
 * encoders read pixels through picture.At and split them with the same byte helpers. The PNG path
 * fixes the header from the kind, adds palette or transparency data, packs all rows, then hands
 * libpng the whole image. The JPEG path feeds libjpeg one reused row at a time and copies the
 * finished stream out of libjpeg's own buffer.
 */
#include "platform/imaging/testing/encoders.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first.

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace fw::imaging::testing {
namespace {

// Pixel words hold alpha, red, green and blue from the top byte down: 0x80FF4020 splits into A
// 0x80, R 0xFF, G 0x40 and B 0x20.
std::uint8_t A(std::uint32_t p) {
  return p >> 24;
}
std::uint8_t R(std::uint32_t p) {
  return (p >> 16) & 0xFF;
}
std::uint8_t G(std::uint32_t p) {
  return (p >> 8) & 0xFF;
}
std::uint8_t B(std::uint32_t p) {
  return p & 0xFF;
}

// libpng calls this for each piece of output, in file order. The I/O pointer is the vector
// EncodePng registered, so it has to outlive the writing.
void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but a null callback would select libpng's stdio flush, which
// takes the I/O pointer for a FILE.
void Flush(png_structp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture, PngKind kind, bool interlaced) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();  // Fixtures are always valid.
  png_set_write_fn(png, &out, AppendBytes, Flush);

  // These defaults describe kRgba8; the other cases change just what differs. They also set the
  // row size below, so they must agree with the packing switch.
  int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  int depth = 8;
  int channels = 4;
  switch (kind) {
    case PngKind::kRgba8:
      break;
    case PngKind::kRgb8:
      color_type = PNG_COLOR_TYPE_RGB;
      channels = 3;
      break;
    case PngKind::kRgb16:
      color_type = PNG_COLOR_TYPE_RGB;
      channels = 3;
      depth = 16;
      break;
    case PngKind::kGray1:
      color_type = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      depth = 1;
      break;
    case PngKind::kGray8:
    case PngKind::kGray8ColourKey:
      color_type = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      break;
    case PngKind::kGrayAlpha8:
      color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
      channels = 2;
      break;
    case PngKind::kPalette8:
      color_type = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      break;
  }
  png_set_IHDR(png, info, picture.width, picture.height, depth, color_type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);

  // Entries are numbered in order of first appearance and keyed by the whole word, so one colour
  // with two alphas takes two entries. Colours and alphas grow together, which keeps the PLTE and
  // tRNS indices matched. libpng refuses more than 256 entries at this depth, and that ends in the
  // abort above.
  std::map<std::uint32_t, int> palette_index;
  if (kind == PngKind::kPalette8) {
    std::vector<png_color> colours;
    std::vector<png_byte> alphas;
    for (std::uint32_t p : picture.pixels) {
      if (palette_index.count(p)) continue;
      palette_index[p] = static_cast<int>(colours.size());
      colours.push_back(png_color{R(p), G(p), B(p)});
      alphas.push_back(A(p));
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  if (kind == PngKind::kGray8ColourKey) {
    png_color_16 key{};
    // The last pixel with alpha 0 decides the key, so such pixels must share one grey and opaque
    // pixels must avoid it: a decoder makes every sample of that grey transparent. With no such
    // pixel the key stays 0, which is black.
    for (std::uint32_t p : picture.pixels) {
      if (A(p) == 0) key.gray = R(p);
    }
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // Writes the header and the chunks set so far, so palette and transparency have to be in place
  // before it.
  png_write_info(png, info);

  // Rounds up to whole bytes: 10 pixels of kGray1 need (10 + 7) / 8 = 2 bytes, 3 pixels of kRgb16
  // need (144 + 7) / 8 = 18.
  const std::size_t row_bytes =
      (static_cast<std::size_t>(picture.width) * channels * depth + 7) / 8;
  // Rows start at zero because kGray1 only ever sets bits.
  std::vector<std::vector<png_byte>> rows(picture.height, std::vector<png_byte>(row_bytes, 0));
  for (int y = 0; y < picture.height; ++y) {
    png_byte* row = rows[y].data();
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      switch (kind) {
        case PngKind::kRgba8:
          row[4 * x] = R(p), row[4 * x + 1] = G(p), row[4 * x + 2] = B(p), row[4 * x + 3] = A(p);
          break;
        case PngKind::kRgb8:
          row[3 * x] = R(p), row[3 * x + 1] = G(p), row[3 * x + 2] = B(p);
          break;
        case PngKind::kRgb16:
          for (int c = 0; c < 3; ++c) {
            const std::uint8_t v = c == 0 ? R(p) : c == 1 ? G(p) : B(p);
            // PNG stores 16-bit samples high byte first, so 0xFF becomes 0xFFA5 and dropping the
            // low byte gives 0xFF back.
            row[6 * x + 2 * c] = v;
            row[6 * x + 2 * c + 1] = static_cast<png_byte>(v ^ 0x5A);  // low byte must not matter
          }
          break;
        case PngKind::kGray1:
          // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
          if (R(p)) row[x / 8] |= static_cast<png_byte>(0x80 >> (x % 8));
          break;
        case PngKind::kGray8:
        case PngKind::kGray8ColourKey:
          row[x] = R(p);
          break;
        case PngKind::kGrayAlpha8:
          row[2 * x] = R(p), row[2 * x + 1] = A(p);
          break;
        case PngKind::kPalette8:
          row[x] = static_cast<png_byte>(palette_index[p]);
          break;
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  // libpng gets all rows at once because Adam7 goes over the image in several passes.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& options) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  // The error manager goes in first, since creating the compressor can already report errors. The
  // standard handler exits the process on a fatal one.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates and grows one with malloc, which leaves this function
  // to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  const bool cmyk =
      options.colour == JpegColour::kCmykAdobe || options.colour == JpegColour::kCmykPlain;
  const bool gray = options.colour == JpegColour::kGray;
  cinfo.input_components = gray ? 1 : cmyk ? 4 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so it is set before this call; RGB input is stored as
  // YCbCr.
  jpeg_set_defaults(&cinfo);
  if (cmyk) {
    jpeg_set_colorspace(&cinfo, JCS_CMYK);
    // Has to follow jpeg_set_colorspace, which sets this flag itself for CMYK.
    cinfo.write_Adobe_marker = options.colour == JpegColour::kCmykAdobe;
  }
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  // Overrides the default sampling. With the others at 1, luma_h = 2 and luma_v = 2 halve every
  // later component both ways; for CMYK the full-size component is cyan.
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = c == 0 ? options.luma_h : 1;
    cinfo.comp_info[c].v_samp_factor = c == 0 ? options.luma_v : 1;
  }
  // The scan script depends on the component count and colour space, so both are settled by now.
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(picture.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      JSAMPLE* s = &row[static_cast<std::size_t>(x) * cinfo.input_components];
      if (gray) {
        s[0] = R(p);
      } else if (cmyk) {
        // Black ink none; cyan/magenta/yellow ink = 255 - the colour.
        const std::uint8_t ink[4] = {static_cast<std::uint8_t>(255 - R(p)),
                                     static_cast<std::uint8_t>(255 - G(p)),
                                     static_cast<std::uint8_t>(255 - B(p)), 0};
        for (int c = 0; c < 4; ++c) {
          // Adobe files store ink inverted. Red 200 means cyan ink 55, stored as 200 with the
          // marker and as 55 without; black ink 0 becomes 255 or 0.
          s[c] = options.colour == JpegColour::kCmykAdobe ? 255 - ink[c] : ink[c];
        }
      } else {
        s[0] = R(p), s[1] = G(p), s[2] = B(p);
      }
    }
    JSAMPROW pointer = row.data();
    // Advances next_scanline, which drives the loop.
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress. Destroying the compressor does not
  // release the buffer, hence the separate free.
  std::vector<std::uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace fw::imaging::testing
