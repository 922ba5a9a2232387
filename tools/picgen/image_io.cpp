/*
 * Encodes pixel buffers as PNG, JPEG, BMP or ICO files and converts between direct-colour and
 * palette pictures. Each format's writer checks the size first, builds the whole encoded file in
 * memory and calls SaveFile last, so an encoding failure throws WriteError before the target file
 * is opened. PNG and JPEG errors jump from a library callback back into EncodePng or EncodeJpeg,
 * which return false for the caller to throw. BMP and ICO are laid out byte by byte. WritePicture
 * picks the writer from the extension. Pixels are 32-bit words holding alpha, red, green and blue
 * from the top byte down.
 */
#include "tools/picgen/image_io.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <unordered_map>

namespace fw::picgen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// max_side is inclusive and set per format. Runs before the writers size a buffer, so their
// products of width and height start from positive values.
void CheckSize(const std::string& path, int width, int height, int max_side) {
  if (width <= 0 || height <= 0 || width > max_side || height > max_side) {
    throw WriteError("Cannot write " + path + ": size " + std::to_string(width) + "x" +
                     std::to_string(height) + " is outside 1.." + std::to_string(max_side));
  }
}

void SaveFile(const std::string& path, const Bytes& bytes) {
  // An existing file is emptied here, so a failure further down leaves a short file behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw WriteError("Cannot create file " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream's buffer, which can fail by itself; the destructor would hide that
  // failure, so close first and test after.
  out.close();
  if (!out) throw WriteError("Cannot write file " + path);
}

void Put16(Bytes& out, unsigned v) {
  out.push_back(v & 255);
  out.push_back((v >> 8) & 255);
}

// Low byte first: 2835 (0x0B13) goes out as 13 0B 00 00.
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which a plain char above 127 may become.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// libpng reports errors by longjmp; the message is kept for the exception
// thrown once control is back in C++ code.
struct PngSink {
  Bytes bytes;
  // Starts empty so that FinishPng can append it even when a failure came without a libpng
  // message.
  char message[200] = "";
};

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + length);
}

void PngFlush(png_structp) {}

// libpng requires its error handler not to return. The text is copied, cut to 199 characters,
// before the jump abandons libpng's stack frames.
void PngError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// color_type is PNG_COLOR_TYPE_*; rows already hold packed samples.
bool EncodePng(PngSink& sink, int width, int height, int color_type, int bit_depth,
               const std::vector<png_color>& palette, const std::vector<png_byte>& alphas,
               std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, PngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below returns here a second time with a nonzero value. No object
  // with a destructor is created after this point and the buffers belong to the caller, so the
  // jump skips no clean-up. png and info are not reassigned after setjmp, which keeps their values
  // defined here.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, PngWrite, PngFlush);
  png_set_compression_level(png, 9);
  // Filters store differences between neighbouring bytes. Palette indices are labels, not
  // brightness, so such differences rarely compress better.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, width, height, bit_depth, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (color_type == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!alphas.empty()) {
      png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Throws only now that EncodePng has returned and destroyed the libpng structures.
void FinishPng(const std::string& path, PngSink& sink, bool ok) {
  if (!ok) throw WriteError("Cannot encode " + path + " as PNG: " + sink.message);
  SaveFile(path, sink.bytes);
}

struct JpegErrorManager {
  // Must stay the first member: JpegErrorExit casts libjpeg's pointer to it back to the whole
  // struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "";
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  cinfo->err->format_message(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

bool EncodeJpeg(const std::vector<JSAMPROW>& rows, int width, int height, int quality,
                JpegErrorManager& errors, unsigned char** out, unsigned long* out_size) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  // Set before jpeg_create_compress, because that call can already report an error through
  // error_exit.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates the buffer when *out is null and stores its final address and size when
  // compression finishes; the caller frees it.
  jpeg_mem_dest(&cinfo, out, out_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space to be set already, and overwrites the quality tables and optimize_coding,
  // so those two are set after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  jpeg_write_scanlines(&cinfo, const_cast<JSAMPARRAY>(rows.data()),
                       static_cast<JDIMENSION>(height));
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

void PutBmpHeaders(Bytes& out, int width, int height, int bits, std::uint32_t colours,
                   std::uint32_t data_size) {
  // File header, info header and four bytes per palette entry come before the pixels: 54 without a
  // palette, 54 + 1024 = 1078 with 256 colours.
  const std::uint32_t offset = 14 + 40 + colours * 4;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + data_size);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));  // positive: rows bottom to top
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, data_size);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
}

}  // namespace

// A negative side counts as 0, since converting it to size_t would ask for a huge buffer. width
// and height keep the given values, so CheckSize still rejects such a picture.
RgbImage::RgbImage(int w, int h, std::uint32_t fill)
    : width(w),
      height(h),
      pixels(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), fill) {}

IndexedImage::IndexedImage(int w, int h, std::vector<std::uint32_t> colours)
    : width(w),
      height(h),
      palette(std::move(colours)),
      indices(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), 0) {}

// Numbers colours in order of first appearance: pixels A, B, A give palette A, B and indices 0, 1,
// 0. Alpha is part of the key, so one colour at two opacities takes two entries. On failure out is
// left unchanged.
bool TryIndex(const RgbImage& image, IndexedImage& out) {
  std::unordered_map<std::uint32_t, std::uint8_t> seen;
  IndexedImage result(image.width, image.height, {});
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t colour = image.pixels[i];
    auto found = seen.find(colour);
    if (found == seen.end()) {
      // Tested before adding, so the last index given out is 255 and fits a byte; the 257th
      // distinct colour ends the search.
      if (result.palette.size() == 256) return false;
      found = seen.emplace(colour, static_cast<std::uint8_t>(result.palette.size())).first;
      result.palette.push_back(colour);
    }
    result.indices[i] = found->second;
  }
  out = std::move(result);
  return true;
}

RgbImage Expand(const IndexedImage& image) {
  RgbImage out(image.width, image.height);
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    const std::uint8_t index = image.indices[i];
    // An index outside the palette turns into opaque black here, whereas the palette writers throw
    // for it.
    out.pixels[i] = index < image.palette.size() ? image.palette[index] : 0xFF000000u;
  }
  return out;
}

void WritePng(const std::string& path, const RgbImage& image) {
  CheckSize(path, image.width, image.height, 65535);
  // One pixel that is not fully opaque is enough to give the whole picture an alpha channel.
  const bool has_alpha = std::any_of(image.pixels.begin(), image.pixels.end(),
                                     [](std::uint32_t p) { return (p >> 24) != 255; });
  const int channels = has_alpha ? 4 : 3;
  std::vector<png_byte> samples(image.pixels.size() * channels);
  std::size_t k = 0;
  for (std::uint32_t p : image.pixels) {
    samples[k++] = (p >> 16) & 255;
    samples[k++] = (p >> 8) & 255;
    samples[k++] = p & 255;
    if (has_alpha) samples[k++] = p >> 24;
  }
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    // The row pointers point into samples, which must stay alive and unresized until EncodePng
    // returns.
    rows[y] = samples.data() + static_cast<std::size_t>(y) * image.width * channels;
  }
  PngSink sink;
  const bool ok =
      EncodePng(sink, image.width, image.height,
                has_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, {}, {}, rows);
  FinishPng(path, sink, ok);
}

void WritePng(const std::string& path, const IndexedImage& image) {
  CheckSize(path, image.width, image.height, 65535);
  if (image.palette.empty() || image.palette.size() > 256) {
    throw WriteError("Cannot write " + path + ": a palette needs 1 to 256 colours");
  }
  // Smallest PNG bit depth that can hold every index: 5 colours need 4 bits.
  const int depth = image.palette.size() <= 2    ? 1
                    : image.palette.size() <= 4  ? 2
                    : image.palette.size() <= 16 ? 4
                                                 : 8;
  // Rounded up to whole bytes: 3 pixels of 4 bits are 12 bits, so 2 bytes.
  const std::size_t stride = (static_cast<std::size_t>(image.width) * depth + 7) / 8;
  std::vector<png_byte> packed(stride * image.height, 0);
  for (int y = 0; y < image.height; ++y) {
    png_byte* row = packed.data() + stride * y;
    for (int x = 0; x < image.width; ++x) {
      const unsigned index = image.At(x, y);
      if (index >= image.palette.size()) {
        throw WriteError("Cannot write " + path + ": pixel index outside the palette");
      }
      const std::size_t bit = static_cast<std::size_t>(x) * depth;
      // The leftmost pixel sits in the highest bits. At depth 2, x = 5 starts at bit 10: byte 1,
      // shifted left by 8 - 2 - 2 = 4. The OR relies on the zero-filled buffer and on the index
      // check above, which keeps an index from spilling into its neighbour.
      row[bit / 8] |= static_cast<png_byte>(index << (8 - depth - bit % 8));
    }
  }
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  for (std::uint32_t c : image.palette) {
    palette.push_back({static_cast<png_byte>((c >> 16) & 255),
                       static_cast<png_byte>((c >> 8) & 255), static_cast<png_byte>(c & 255)});
    // Trimmed below: 255, 128, 255, 255 becomes 255, 128, because PNG treats palette entries
    // without a tRNS value as opaque. A fully opaque palette ends up empty and EncodePng writes no
    // tRNS chunk.
    alphas.push_back(static_cast<png_byte>(c >> 24));
  }
  // Only the leading run up to the last translucent entry needs a tRNS chunk.
  while (!alphas.empty() && alphas.back() == 255) alphas.pop_back();
  std::vector<png_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y) rows[y] = packed.data() + stride * y;
  PngSink sink;
  const bool ok = EncodePng(sink, image.width, image.height, PNG_COLOR_TYPE_PALETTE, depth, palette,
                            alphas, rows);
  FinishPng(path, sink, ok);
}

void WriteJpeg(const std::string& path, const RgbImage& image, int quality) {
  CheckSize(path, image.width, image.height, 65500);
  if (quality < 1 || quality > 100) throw WriteError("JPEG quality must be 1 to 100");
  std::vector<JSAMPLE> samples(image.pixels.size() * 3);
  std::size_t k = 0;
  // JPEG has no alpha, so transparent pixels are stored with whatever colour they carry.
  for (std::uint32_t p : image.pixels) {
    samples[k++] = (p >> 16) & 255;
    samples[k++] = (p >> 8) & 255;
    samples[k++] = p & 255;
  }
  std::vector<JSAMPROW> rows(image.height);
  for (int y = 0; y < image.height; ++y) {
    rows[y] = samples.data() + static_cast<std::size_t>(y) * image.width * 3;
  }
  JpegErrorManager errors;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const bool ok = EncodeJpeg(rows, image.width, image.height, quality, errors, &out, &out_size);
  Bytes bytes;
  if (ok) bytes.assign(out, out + out_size);
  // The buffer came from malloc inside libjpeg. It is released after the copy and before the
  // throw, and freeing null is harmless.
  std::free(out);
  if (!ok) throw WriteError("Cannot encode " + path + " as JPEG: " + errors.message);
  SaveFile(path, bytes);
}

void WriteBmp(const std::string& path, const RgbImage& image, int bits) {
  // The limit also keeps the 32-bit size fields from overflowing: at 32 bits per pixel, 131068 *
  // 32767 = 4294705156 bytes plus 54 of headers is still below 2^32.
  CheckSize(path, image.width, image.height, 32767);
  if (bits == 8) {
    IndexedImage indexed;
    // Colours that differ only in alpha count separately towards the 256, although the BMP palette
    // then drops the alpha.
    if (!TryIndex(image, indexed)) {
      throw WriteError("Cannot write " + path + " as an 8-bit BMP: more than 256 colours");
    }
    WriteBmp(path, indexed);
    return;
  }
  if (bits != 24 && bits != 32) throw WriteError("BMP depth must be 8, 24 or 32");
  const int bytes_per_pixel = bits / 8;
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, stored as 16.
  const std::size_t stride = (static_cast<std::size_t>(image.width) * bytes_per_pixel + 3) & ~3u;
  Bytes out;
  PutBmpHeaders(out, image.width, image.height, bits, 0,
                static_cast<std::uint32_t>(stride * image.height));
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      out.push_back(p & 255);
      out.push_back((p >> 8) & 255);
      out.push_back((p >> 16) & 255);
      if (bits == 32) out.push_back(0);  // unused byte of BI_RGB
    }
    // Pads from the row's own start, because the headers before it are not a multiple of 4 bytes
    // long.
    out.resize(start + stride, 0);
  }
  SaveFile(path, out);
}

void WriteBmp(const std::string& path, const IndexedImage& image) {
  CheckSize(path, image.width, image.height, 32767);
  if (image.palette.empty() || image.palette.size() > 256) {
    throw WriteError("Cannot write " + path + ": a palette needs 1 to 256 colours");
  }
  // One byte per pixel however small the palette is, rounded up to 4: width 5 takes 8 bytes.
  const std::size_t stride = (static_cast<std::size_t>(image.width) + 3) & ~std::size_t{3};
  Bytes out;
  PutBmpHeaders(out, image.width, image.height, 8, static_cast<std::uint32_t>(image.palette.size()),
                static_cast<std::uint32_t>(stride * image.height));
  for (std::uint32_t c : image.palette) {
    out.push_back(c & 255);
    out.push_back((c >> 8) & 255);
    out.push_back((c >> 16) & 255);
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) >= image.palette.size()) {
        throw WriteError("Cannot write " + path + ": pixel index outside the palette");
      }
      out.push_back(image.At(x, y));
    }
    out.resize(start + stride, 0);
  }
  SaveFile(path, out);
}

void WriteIco(const std::string& path, const RgbImage& image) {
  CheckSize(path, image.width, image.height, 256);
  const std::size_t xor_size = static_cast<std::size_t>(image.width) * image.height * 4;
  // One mask bit per pixel, rounded up to 32 bits: width 48 takes 2 * 4 = 8 bytes a row.
  const std::size_t mask_stride = ((static_cast<std::size_t>(image.width) + 31) / 32) * 4;
  const std::size_t mask_size = mask_stride * image.height;
  const std::uint32_t dib_size = static_cast<std::uint32_t>(40 + xor_size + mask_size);
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  // The directory entry has one byte per side, so 256 is stored as 0 by the format's convention.
  out.push_back(image.width == 256 ? 0 : image.width);
  out.push_back(image.height == 256 ? 0 : image.height);
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, dib_size);
  // The picture data starts after the 6-byte directory header and its single 16-byte entry.
  Put32(out, 6 + 16);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width));
  Put32(out, static_cast<std::uint32_t>(image.height * 2));  // colour rows and mask rows
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(xor_size + mask_size));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Bottom row first, as in a BMP, but with real alpha in the fourth byte. Four bytes per pixel
  // need no row padding.
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      out.push_back(p & 255);
      out.push_back((p >> 8) & 255);
      out.push_back((p >> 16) & 255);
      out.push_back(p >> 24);
    }
  }
  for (int y = image.height - 1; y >= 0; --y) {
    Bytes row(mask_stride, 0);
    for (int x = 0; x < image.width; ++x) {
      // A set bit marks a fully transparent pixel; partial transparency lives only in the alpha
      // bytes above. The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1.
      if ((image.At(x, y) >> 24) == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  SaveFile(path, out);
}

void WritePicture(const std::string& path, const RgbImage& image, const WriteOptions& options) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory, so "a.b/pic" has no extension and ends in
  // the error below.
  const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                              ? ""
                              : Lower(path.substr(dot + 1));
  if (ext == "png") {
    IndexedImage indexed;
    // Palette output loses nothing, since TryIndex keeps exact colours and the PNG palette carries
    // alpha.
    if (TryIndex(image, indexed)) {
      WritePng(path, indexed);
    } else {
      WritePng(path, image);
    }
  } else if (ext == "jpg" || ext == "jpeg") {
    WriteJpeg(path, image, options.jpeg_quality);
  } else if (ext == "bmp") {
    int bits = options.bmp_bits;
    // 0 means choose: 8 bits if the colours fit a palette, otherwise 24. Only the answer is used
    // here; WriteBmp builds the index again.
    if (bits == 0) {
      IndexedImage indexed;
      bits = TryIndex(image, indexed) ? 8 : 24;
    }
    WriteBmp(path, image, bits);
  } else if (ext == "ico") {
    WriteIco(path, image);
  } else {
    throw WriteError("Cannot write " + path + ": unknown picture type \"" + ext +
                     "\" (png, jpg, jpeg, bmp, ico)");
  }
}

}  // namespace fw::picgen
