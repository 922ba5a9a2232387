// JPEG through libjpeg-turbo's classic libjpeg API (it decodes every sampling,
// where TurboJPEG refuses some), straight into the picture's words.
//
// libjpeg reports errors through error_exit, which longjmps here; as with PNG, each
// stage runs in a small function holding only C objects. A file whose data ends
// before the last scan is refused ("data ends early") rather than shown in part:
// a half-grey picture looks like a fault of the program, an error names the file's.
// CMYK files are converted here: with an Adobe marker the stored values are
// inverted (as Photoshop writes them), without one they are plain ink amounts.
// EXIF orientation is not applied, as the platform's own viewer did not.
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first.

#include <jerror.h>
#include <jpeglib.h>

#include <bit>
#include <csetjmp>
#include <cstring>

#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "JPEG";

// Working memory libjpeg may take beyond the picture itself (progressive files
// keep every coefficient). Past it the decoder stops with an error instead of
// growing without bound.
constexpr long kMaxJpegWorkingMemory = 768L * 1024 * 1024;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<JpegError*>(cinfo->err);
  if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
    std::snprintf(error->message, sizeof(error->message),
                  "decoding it needs more than %ld MB of memory", kMaxJpegWorkingMemory >> 20);
  } else {
    (*cinfo->err->format_message)(cinfo, error->message);
  }
  std::longjmp(error->jump, 1);
}

// Warnings (extraneous bytes, bad restart markers) are common in real files and
// do not stop the picture; nothing is printed. Entropy data that stops at a marker
// before the picture is complete is a file cut short, and is refused like one.
void OnEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER) ERREXIT(cinfo, JERR_INPUT_EOF);
}

void OnOutputMessage(j_common_ptr) {}

// With Huffman coding every 8x8 block of the densest component costs at least
// two bits, so a sequential file holds at most 256 pixels a byte; twice that is
// the bound for a plausible claim.
constexpr std::uint64_t kMaxSequentialPixelsPerByte = 512;

// A source over the bytes in memory that refuses to invent data at the end.
void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

struct JpegDecoder {
  jpeg_decompress_struct cinfo;
  JpegError error;
  jpeg_source_mgr source;
  bool created = false;
};

bool ReadHeader(JpegDecoder* d, Bytes data) {
  if (setjmp(d->error.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->cinfo.mem->max_memory_to_use = kMaxJpegWorkingMemory;
  d->source.next_input_byte = data.data();
  d->source.bytes_in_buffer = data.size();
  d->source.init_source = InitSource;
  d->source.fill_input_buffer = FillInputBuffer;
  d->source.skip_input_data = SkipInputData;
  d->source.resync_to_restart = jpeg_resync_to_restart;
  d->source.term_source = TermSource;
  d->cinfo.src = &d->source;
  jpeg_read_header(&d->cinfo, TRUE);
  if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) {
    d->cinfo.out_color_space = JCS_CMYK;
  } else if constexpr (std::endian::native == std::endian::little) {
    d->cinfo.out_color_space = JCS_EXT_BGRA;
  } else {
    d->cinfo.out_color_space = JCS_EXT_ARGB;
  }
  jpeg_calc_output_dimensions(&d->cinfo);
  return true;
}

// For progressive files this reads every scan into libjpeg's own (bounded)
// memory, so a file cut short fails here, before the picture is allocated.
bool StartDecompress(JpegDecoder* d) {
  if (setjmp(d->error.jump)) return false;
  jpeg_start_decompress(&d->cinfo);
  return true;
}

// A progressive file whose later scans are missing still ends with a proper end
// marker; libjpeg then shows a blurred picture. Every coefficient of every
// component must have received all its bits.
bool ProgressiveScansComplete(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode || cinfo.coef_bits == nullptr) return true;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// Decodes every row into the picture. CMYK rows are also four bytes a pixel, so
// they land in place and are converted after.
bool ReadRows(JpegDecoder* d, std::uint32_t* pixels) {
  if (setjmp(d->error.jump)) return false;
  const std::size_t width = d->cinfo.output_width;
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + width * d->cinfo.output_scanline);
    jpeg_read_scanlines(&d->cinfo, &row, 1);
  }
  return true;
}

void ConvertCmyk(Picture* picture, bool inverted) {
  for (std::uint32_t& word : picture->pixels) {
    std::uint8_t cmyk[4];
    std::memcpy(cmyk, &word, 4);
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Now each value is the share of light left: colour = (1 - ink) * (1 - black).
    const unsigned r = (c * k + 127) / 255;
    const unsigned g = (m * k + 127) / 255;
    const unsigned b = (y * k + 127) / 255;
    word = 0xFF000000u | r << 16 | g << 8 | b;
  }
}

}  // namespace

Picture DecodeJpeg(Bytes data) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8) {
    throw PictureError("Not a JPEG file (the start marker is missing)");
  }
  JpegDecoder decoder{};
  decoder.cinfo.err = jpeg_std_error(&decoder.error.manager);
  decoder.error.manager.error_exit = OnErrorExit;
  decoder.error.manager.emit_message = OnEmitMessage;
  decoder.error.manager.output_message = OnOutputMessage;
  struct Destroy {
    JpegDecoder* d;
    ~Destroy() {
      if (d->created) jpeg_destroy_decompress(&d->cinfo);
    }
  } destroy{&decoder};

  if (!ReadHeader(&decoder, data)) ThrowDamaged(kType, decoder.error.message);
  const std::uint64_t width = decoder.cinfo.output_width, height = decoder.cinfo.output_height;
  CheckSize(width, height, kType);
  if (!decoder.cinfo.progressive_mode && !decoder.cinfo.arith_code &&
      width * height / kMaxSequentialPixelsPerByte > data.size()) {
    ThrowDamaged(kType, "the data cannot hold " + std::to_string(width) + "x" +
                            std::to_string(height) + " pixels");
  }
  if (!StartDecompress(&decoder)) ThrowDamaged(kType, decoder.error.message);
  if (!ProgressiveScansComplete(decoder.cinfo)) ThrowDamaged(kType, "scans are missing");
  Picture picture = NewPicture(static_cast<int>(decoder.cinfo.output_width),
                               static_cast<int>(decoder.cinfo.output_height));
  if (!ReadRows(&decoder, picture.pixels.data())) ThrowDamaged(kType, decoder.error.message);
  if (decoder.cinfo.out_color_space == JCS_CMYK) {
    ConvertCmyk(&picture, decoder.cinfo.saw_Adobe_marker);
  }
  return picture;
}

}  // namespace fw::imaging::detail
