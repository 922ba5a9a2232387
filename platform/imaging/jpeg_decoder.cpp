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

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <vector>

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

// Narrows decoding to the columns of all bands; libjpeg widens them to whole
// blocks and says which it will really give. Upsampled colour at the edge of a
// cropped row lacks its neighbour beyond the edge, so one more block is kept on
// each side: the bands' columns then come out as in a whole decode.
bool CropColumns(JpegDecoder* d, const BandPlan& plan, PixelRect* cropped) {
  if (setjmp(d->error.jump)) return false;
  const PixelRect columns = plan.Columns();
  const int margin = d->cinfo.max_h_samp_factor * DCTSIZE;
  const int full_width = static_cast<int>(d->cinfo.output_width);
  const int first = std::max(0, columns.left - margin);
  const int end = std::min(full_width, columns.Right() + margin);
  JDIMENSION left = static_cast<JDIMENSION>(first);
  JDIMENSION width = static_cast<JDIMENSION>(end - first);
  jpeg_crop_scanline(&d->cinfo, &left, &width);
  cropped->left = static_cast<int>(left);
  cropped->width = static_cast<int>(width);
  return true;
}

// Decodes each band's rows, skipping the rows between bands and stopping after
// the last. A band as wide as the decoded rows gets them straight; a narrower one
// gets its columns copied from `scratch` (kRowsPerCall rows as wide as decoded).
// CMYK rows are also four bytes a pixel, so they land in place and are converted
// after.
constexpr JDIMENSION kRowsPerCall = 16;

bool ReadBands(JpegDecoder* d, const PixelBand* bands, std::size_t count, int decoded_left,
               std::uint32_t* scratch, Picture* picture) {
  if (setjmp(d->error.jump)) return false;
  jpeg_decompress_struct& cinfo = d->cinfo;
  const std::size_t decoded_width = cinfo.output_width;
  std::uint32_t* const pixels = picture->pixels.data();
  for (std::size_t b = 0; b < count; ++b) {
    const PixelRect& r = bands[b].rect;
    const auto top = static_cast<JDIMENSION>(r.top);
    const auto bottom = static_cast<JDIMENSION>(r.Bottom());
    const bool straight = static_cast<std::size_t>(r.width) == decoded_width;
    if (top > cinfo.output_scanline) jpeg_skip_scanlines(&cinfo, top - cinfo.output_scanline);
    std::uint32_t* base = pixels + bands[b].offset;
    while (cinfo.output_scanline < bottom) {
      JSAMPROW rows[kRowsPerCall];
      const JDIMENSION first = cinfo.output_scanline - top;
      const JDIMENSION n = std::min(kRowsPerCall, bottom - cinfo.output_scanline);
      ExtendPixels(picture, bands[b].offset + static_cast<std::size_t>(first + n) * r.width);
      for (JDIMENSION i = 0; i < n; ++i) {
        rows[i] = reinterpret_cast<JSAMPROW>(straight ? base + static_cast<std::size_t>(first + i) *
                                                                   r.width
                                                      : scratch + i * decoded_width);
      }
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
      if (straight) continue;
      for (JDIMENSION i = 0; i < got; ++i) {
        std::memcpy(base + static_cast<std::size_t>(first + i) * r.width,
                    scratch + i * decoded_width + (r.left - decoded_left),
                    static_cast<std::size_t>(r.width) * sizeof(std::uint32_t));
      }
    }
  }
  return true;
}

bool IsRestart(int marker) {
  return marker >= 0xD0 && marker <= 0xD7;
}

// A picture decoded only down to its last shown row must still be refused when
// the file is cut short. Multi-scan files were read whole before the first row;
// a single scan must run on, past any restart markers, to the end marker. Inside
// entropy data a 0xFF byte is followed only by a stuffed zero or a marker, so the
// next marker is found without decoding.
bool CheckEndPresent(JpegDecoder* d) {
  if (setjmp(d->error.jump)) return false;
  if (jpeg_input_complete(&d->cinfo)) return true;
  int marker = d->cinfo.unread_marker;
  const std::uint8_t* p = d->cinfo.src->next_input_byte;
  const std::uint8_t* const end = p + d->cinfo.src->bytes_in_buffer;
  while (marker == 0 || IsRestart(marker)) {
    marker = 0;
    p = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    while (p < end && *p == 0xFF) ++p;  // fill bytes before a marker
    if (p == end) break;
    marker = *p++;  // 0: a stuffed zero, read on
  }
  if (marker != 0xD9) ERREXIT(&d->cinfo, JERR_INPUT_EOF);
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

Picture DecodeJpeg(Bytes data, const ShownParts* parts) {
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
  const int full_width = static_cast<int>(decoder.cinfo.output_width);
  const int full_height = static_cast<int>(decoder.cinfo.output_height);
  BandPlan plan = PlanBands(full_width, full_height, parts);
  // Skips that start and end on whole rows of blocks keep libjpeg's row counting
  // on its best-trodden path.
  AlignRows(&plan, decoder.cinfo.max_v_samp_factor * DCTSIZE, full_height);
  const bool whole = CoversAll(plan, full_width, full_height);
  PixelRect decoded{0, 0, full_width, full_height};
  if (!whole && !CropColumns(&decoder, plan, &decoded)) {
    ThrowDamaged(kType, decoder.error.message);
  }
  Picture picture = ReservePlannedPicture(full_width, full_height, plan);
  std::vector<std::uint32_t> scratch;
  if (!whole) scratch.resize(static_cast<std::size_t>(decoded.width) * kRowsPerCall);
  const std::vector<PixelBand> bands = picture.StoredBands();
  if (!ReadBands(&decoder, bands.data(), bands.size(), decoded.left, scratch.data(), &picture)) {
    ThrowDamaged(kType, decoder.error.message);
  }
  GrowPixels(&picture, PlannedWords(picture));
  // Stopped before the last row: the rest of the file must still be there.
  if (plan.End() < full_height && !CheckEndPresent(&decoder)) {
    ThrowDamaged(kType, decoder.error.message);
  }
  if (decoder.cinfo.out_color_space == JCS_CMYK) {
    ConvertCmyk(&picture, decoder.cinfo.saw_Adobe_marker);
  }
  return picture;
}

}  // namespace fw::imaging::detail
