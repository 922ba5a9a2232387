/*
 * Decodes JPEG and PNG data from memory with bare library loops and returns the number of pixels.
 * One pair of functions overwrites a single row buffer and drops the pixels; the other writes
 * 32-bit words into the caller's vector. The JPEG functions share StartJpeg, which leaves the
 * decompressor ready for scanlines, while the PNG functions pull their bytes through Read from a
 * Reader cursor.
 */
#include "platform/imaging/testing/raw_decoders.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first.

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace fw::imaging::testing {

namespace {

// Reads the header from memory and starts decompressing, to RGB (or grey), or to
// `colour` when given.
void StartJpeg(std::span<const std::uint8_t> data, jpeg_decompress_struct* cinfo,
               jpeg_error_mgr* error, J_COLOR_SPACE colour = JCS_UNKNOWN) {
  // cinfo keeps pointers to the error manager and to the input bytes without copying them, so the
  // caller's objects must last until the decompressor is destroyed.
  cinfo->err = jpeg_std_error(error);
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(cinfo, TRUE);
  // Set between the two calls around it: reading the header picks a default output space, and
  // starting fixes output_width and output_components from the final choice.
  cinfo->out_color_space = colour != JCS_UNKNOWN      ? colour
                           : cinfo->num_components == 1 ? JCS_GRAYSCALE
                                                        : JCS_RGB;
  jpeg_start_decompress(cinfo);
}

}  // namespace

std::size_t RawDecodeJpeg(std::span<const std::uint8_t> data) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  StartJpeg(data, &cinfo, &error);
  // One row is 3 bytes per pixel for RGB and 1 for grey; these output fields are valid only once
  // decompression has started.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&cinfo, &pointer, 1);
  }
  const std::size_t pixels = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height;
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

std::size_t RawDecodeJpegInto(std::span<const std::uint8_t> data,
                              std::vector<std::uint32_t>* out) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  // Four bytes per pixel make each row exactly width words, so rows can be decoded straight into
  // the vector.
  StartJpeg(data, &cinfo, &error, JCS_EXT_BGRX);
  const std::size_t width = cinfo.output_width;
  const std::size_t pixels = width * cinfo.output_height;
  // Grows but never shrinks, so a larger vector keeps old words past the returned count.
  if (out->size() < pixels) out->resize(pixels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[16];
    for (JDIMENSION i = 0; i < 16; ++i) {
      // Offers up to 16 rows per call; the library may fill fewer, and output_scanline tells where
      // to go on. Near the bottom the spare pointers repeat the last row: at scanline 16 of 20,
      // entries 0 to 3 are rows 16 to 19 and the rest are row 19.
      const std::size_t y = std::min<std::size_t>(cinfo.output_scanline + i, cinfo.output_height - 1);
      rows[i] = reinterpret_cast<JSAMPROW>(out->data() + y * width);
    }
    jpeg_read_scanlines(&cinfo, rows, 16);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return pixels;
}

namespace {

// pos counts the bytes already handed out and never exceeds data.size().
struct Reader {
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
};

void Read(png_structp png, png_bytep out, std::size_t count) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // Comparing with the bytes left avoids overflow in pos + count. With 5 left and 8 wanted,
  // png_error jumps back to the decoder's setjmp and nothing is copied.
  if (count > r->data.size() - r->pos) png_error(png, "end of data");
  std::memcpy(out, r->data.data() + r->pos, count);
  r->pos += count;
}

}  // namespace

std::size_t RawDecodePng(std::span<const std::uint8_t> data) {
  Reader reader{data};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::size_t pixels = 0;
  // setjmp first returns 0 and decoding runs; a libpng error returns here again with another value
  // and goes on to the cleanup.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, Read);
    // Raises libpng's default width and height limits, which would refuse very large pictures.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise; libpng then expects height row reads in every
    // pass.
    const int passes = png_set_interlace_handling(png);
    // Applies the settings above, so the row size must be asked for after it.
    png_read_update_info(png, info);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row.data(), nullptr);
    }
    pixels = static_cast<std::size_t>(png_get_image_width(png, info)) * height;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels;
}

std::size_t RawDecodePngInto(std::span<const std::uint8_t> data,
                             std::vector<std::uint32_t>* out) {
  Reader reader{data};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::size_t pixels = 0;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, Read);
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    // Together these requests bring every colour type to four 8-bit channels, the size of one
    // output word. A 1-bit grey pixel is widened to 8 bits, tripled to B, G, R and given 0xFF as
    // its fourth byte. Pictures with alpha or tRNS keep their alpha there, since filler is added
    // only where no alpha channel exists.
    png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    pixels = static_cast<std::size_t>(width) * height;
    if (out->size() < pixels) out->resize(pixels);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
      // Rows lie width words apart with no padding, so the pointers are made after the resize,
      // which can move the storage.
      rows[y] = reinterpret_cast<png_bytep>(out->data() + static_cast<std::size_t>(y) * width);
    }
    // Runs the interlace passes itself, so no pass loop is needed here.
    png_read_image(png, rows.data());
    // Reads on through the chunks after the image data to the end of the file.
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels;
}

}  // namespace fw::imaging::testing
