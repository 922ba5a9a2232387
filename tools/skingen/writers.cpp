/*
 * Turns an Image into the bytes of a JPEG, PNG, BMP or icon file, and writes such bytes to disk.
 * Each encoder takes its pixels from ToRgb8 as packed three-byte RGB rows, top row first, and
 * builds the whole file in memory. JPEG and PNG go through libjpeg and libpng, while BMP and ICO
 * are put together by hand from little-endian helpers and share one routine for the header and
 * colour rows.
 */
#include "tools/skingen/writers.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fw::skingen {

Bytes EncodeJpeg(const Image& img, int quality) {
  std::vector<std::uint8_t> rgb = img.ToRgb8();
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // A null buffer and zero size make jpeg_mem_dest allocate the output itself, growing it as
  // needed; the block is ours to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(img.Width());
  cinfo.image_height = static_cast<JDIMENSION>(img.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and sampling come after
  // because this call would overwrite them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  // The defaults halve the colour resolution both ways; factors of 1 for every component keep it
  // full.
  for (int i = 0; i < cinfo.num_components; ++i) {
    cinfo.comp_info[i].h_samp_factor = 1;
    cinfo.comp_info[i].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const int stride = img.Width() * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both picks the row and ends the loop.
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.next_scanline) * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // buffer and size are final only after jpeg_finish_compress.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

namespace {

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Nothing to flush in memory, but a null callback would make libpng use its own, which expects a
// FILE.
void PngFlush(png_structp) {}

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first: 0x12345678 is stored as 78 56 34 12.
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// The BITMAPINFOHEADER and the bottom-up BGR rows shared by BMP and ICO.
void PutDib(Bytes& b, const Image& img, int headerHeight) {
  // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(img.Width()) * 3 + 3) & ~3u;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(img.Width()));
  Put32(b, static_cast<std::uint32_t>(headerHeight));
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  // Counts the colour rows only, even when headerHeight is doubled for an icon.
  Put32(b, rowBytes * static_cast<std::uint32_t>(img.Height()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  std::vector<std::uint8_t> rgb = img.ToRgb8();
  for (int y = img.Height() - 1; y >= 0; --y) {
    std::size_t start = b.size();
    for (int x = 0; x < img.Width(); ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * img.Width() + x) * 3];
      b.push_back(p[2]);
      b.push_back(p[1]);
      b.push_back(p[0]);
    }
    while (b.size() - start < rowBytes) b.push_back(0);
  }
}

}  // namespace

Bytes EncodePng(const Image& img) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) throw std::runtime_error("png_create_write_struct failed");
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in any later call frees both structs
  // and becomes an exception.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.Width()),
               static_cast<png_uint_32>(img.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<std::uint8_t> rgb = img.ToRgb8();
  for (int y = 0; y < img.Height(); ++y) {
    png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * img.Width() * 3);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeBmp24(const Image& img) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(img.Width()) * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(img.Height());
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, 14 + 40 + pixelBytes);
  Put32(b, 0);
  // Offset of the pixels: the 14-byte file header plus the 40-byte DIB header.
  Put32(b, 14 + 40);
  PutDib(b, img, img.Height());
  return b;
}

Bytes EncodeIco24(const Image& img) {
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(img.Width()) * 3 + 3) & ~3u;
  // The mask has one bit per pixel, in rows padded to 32 bits: width 33 takes 8 bytes.
  const std::uint32_t maskRow = ((static_cast<std::uint32_t>(img.Width()) + 31) / 32) * 4;
  const std::uint32_t dibBytes =
      40 + (rowBytes + maskRow) * static_cast<std::uint32_t>(img.Height());
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 1);
  // The size fields are one byte each, and 0 stands for 256, which the masking yields.
  b.push_back(static_cast<std::uint8_t>(img.Width() & 0xFF));
  b.push_back(static_cast<std::uint8_t>(img.Height() & 0xFF));
  b.push_back(0);
  b.push_back(0);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, dibBytes);
  // The image starts right after the 6-byte header and its single 16-byte directory entry.
  Put32(b, 6 + 16);
  // An icon's DIB header counts the colour rows and the mask rows together.
  PutDib(b, img, img.Height() * 2);
  // Zero mask bits leave the colour pixels opaque.
  for (int y = 0; y < img.Height(); ++y) {
    for (std::uint32_t i = 0; i < maskRow; ++i) b.push_back(0);
  }
  return b;
}

// Replaces an existing file; the folder must already exist, as ofstream creates none.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("write failed: " + path);
}

}  // namespace fw::skingen
