// EMF through libemf2svg (records to SVG) and librsvg (SVG to pixels), at the size
// of the header's frame rectangle. The SVG has no background, so undrawn areas
// are transparent. libemf2svg writes reference-device pixels relative to the
// bounds' corner; we place that drawing so the frame fills the picture, as
// Windows plays a metafile into its frame. Before libemf2svg sees a file, our own walk checks that
// every record lies inside it and that the file reaches its end-of-file record.
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/metafile_header.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "EMF";
constexpr std::uint32_t kEmrEof = 14;

void CheckRecords(Bytes data) {
  std::size_t pos = 0;
  while (true) {
    if (data.size() - pos < 8) ThrowDamaged(kType, "data ends early");
    const std::uint32_t type = Le32(&data[pos]);
    const std::uint32_t size = Le32(&data[pos + 4]);
    if (size < 8 || size % 4 != 0) ThrowDamaged(kType, "a record has an invalid size");
    if (size > data.size() - pos) ThrowDamaged(kType, "data ends early");
    if (type == kEmrEof) return;
    pos += size;
  }
}

struct Svg {
  char* text = nullptr;
  std::size_t length = 0;
  ~Svg() { std::free(text); }
};

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

void UnrefHandle(RsvgHandle* handle) {
  g_object_unref(handle);
}
using Handle = std::unique_ptr<RsvgHandle, Deleter<RsvgHandle, UnrefHandle>>;

[[noreturn]] void ThrowGError(GError* error, const char* what) {
  std::string message = what;
  if (error != nullptr) {
    message += std::string(": ") + error->message;
    g_error_free(error);
  }
  ThrowDamaged(kType, message);
}

// Cairo keeps premultiplied alpha; the picture keeps it straight.
std::uint32_t Unpremultiply(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  auto channel = [&](int shift) {
    return std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a);
  };
  return a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}

}  // namespace

namespace {

Picture DecodeWholeEmf(Bytes data) {
  const MetafileSize size = ReadEmfSize(data);
  CheckRecords(data);

  // libemf2svg takes a mutable buffer.
  std::vector<char> copy(data.begin(), data.end());
  generatorOptions options{};
  options.nameSpace = nullptr;  // no prefix; a named one is allocated and never freed
  options.verbose = false;
  options.emfplus = true;
  options.svgDelimiter = true;
  options.imgWidth = 0;  // keep reference-device pixels; we scale ourselves
  options.imgHeight = 0;
  Svg svg;
  if (!emf2svg(copy.data(), copy.size(), &svg.text, &svg.length, &options) || svg.text == nullptr) {
    ThrowDamaged(kType, "its records cannot be converted");
  }

  GError* error = nullptr;
  Handle handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.text), svg.length, &error));
  if (!handle) ThrowGError(error, "its drawing cannot be read");
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    throw PictureError("Picture too large (" + std::to_string(size.width) + "x" +
                       std::to_string(size.height) + ")");
  }
  Cairo cairo(cairo_create(surface.get()));
  const EmfPlacement place = ReadEmfPlacement(data);
  double svg_width = 0, svg_height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svg_width, &svg_height) &&
      svg_width > 0 && svg_height > 0) {
    const double sx = size.width / (place.frame_right - place.frame_left);
    const double sy = size.height / (place.frame_bottom - place.frame_top);
    cairo_translate(cairo.get(), (place.bounds_left - place.frame_left) * sx,
                    (place.bounds_top - place.frame_top) * sy);
    cairo_scale(cairo.get(), sx, sy);
    const RsvgRectangle viewport{0, 0, svg_width, svg_height};
    if (!rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error)) {
      ThrowGError(error, "its drawing cannot be rendered");
    }
  }
  cairo_surface_flush(surface.get());

  Picture picture = NewPicture(size.width, size.height, 0);
  const unsigned char* base = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < size.height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(base + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < size.width; ++x) picture.At(x, y) = Unpremultiply(row[x]);
  }
  return picture;
}

}  // namespace

// Whole decodes only: what is kept is cut from the whole picture.
Picture DecodeEmf(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeEmf(data), parts);
}

}  // namespace fw::imaging::detail
