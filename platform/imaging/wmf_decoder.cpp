// WMF through libwmf's gd renderer, at the size of the placeable header.
//
// libwmf's gd device paints the page opaque white before drawing. So that undrawn
// areas stay transparent, our begin-of-page hook runs after libwmf's own and
// clears the page to gd's fully transparent colour; shapes drawn over it are
// opaque. Our end-of-page hook copies the page out before libwmf's own end
// releases it (asked for no output, libwmf writes nothing). The hooks reach the
// page through the device's private data, whose first member is the gd image
// (libwmf 0.2); they check that what they found has the page's size before
// touching it.
//
// libwmf's gd device asks gd for a 0-to-360-degree chord to fill an ellipse, which
// fills nothing; our ellipse hook fills solid-brush ellipses itself first.
//
// libwmf's gd device draws a wide pen by stamping a square brush of the pen's width
// at every pixel of a line, so a pen many thousands of pixels wide takes minutes.
// Pen widths are capped (on our copy of the records) at a width no picture needs,
// and a time budget stops a drawing that still takes too long.
//
// libwmf places drawing in points relative to the window origin; the page is the
// placeable bounding box from there, which is what Windows shows for files whose
// window matches their bounding box (as writers make them).
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/imaging/decoders.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/metafile_header.h"

namespace fw::imaging::detail {
namespace {

constexpr const char* kType = "WMF";
constexpr std::size_t kRecordsStart = 22 + 18;  // placeable and standard headers
constexpr unsigned kCreatePenIndirect = 0x02FA;
constexpr int kMaxPenPixels = 64;
constexpr std::chrono::seconds kDrawingBudget{10};

// Caps pen widths so that none is wider than kMaxPenPixels on the page.
void CapPenWidths(std::vector<unsigned char>* records, unsigned units_per_inch) {
  auto& r = *records;
  const long max_units = static_cast<long>(kMaxPenPixels) * units_per_inch / 96;
  std::size_t pos = kRecordsStart;
  while (r.size() - pos >= 6) {
    const std::uint64_t words = Le32(&r[pos]);
    if (words < 3 || words * 2 > r.size() - pos) return;
    if (Le16(&r[pos + 4]) == kCreatePenIndirect && words >= 5) {
      const long width = std::labs(Le16s(&r[pos + 8]));
      const auto capped = static_cast<std::uint16_t>(std::min(width, std::max(1L, max_units)));
      r[pos + 8] = static_cast<unsigned char>(capped);
      r[pos + 9] = static_cast<unsigned char>(capped >> 8);
    }
    pos += words * 2;
  }
}

struct Budget {
  std::chrono::steady_clock::time_point deadline;
  bool exceeded = false;
};

// Called by libwmf between records; a non-zero answer stops playing.
int CheckBudget(void* context, float) {
  auto* budget = static_cast<Budget*>(context);
  budget->exceeded = budget->exceeded || std::chrono::steady_clock::now() > budget->deadline;
  return budget->exceeded ? 1 : 0;
}

struct PageHooks {
  void (*libwmf_begin)(wmfAPI*) = nullptr;
  void (*libwmf_end)(wmfAPI*) = nullptr;
  void (*libwmf_ellipse)(wmfAPI*, wmfDrawArc_t*) = nullptr;
  Picture* picture = nullptr;
  bool copied = false;
};

// libwmf gives the device hooks no user pointer, and playing is synchronous, so
// the hook state lives for one decode on this thread.
thread_local PageHooks* current_hooks = nullptr;

gdImagePtr PageImage(wmfAPI* api) {
  const wmf_gd_t* ddata = WMF_GD_GetData(api);
  if (ddata->gd_data == nullptr) return nullptr;
  auto* image = *static_cast<gdImagePtr*>(ddata->gd_data);
  if (image == nullptr || !image->trueColor || image->tpixels == nullptr ||
      image->sx != static_cast<int>(ddata->width) || image->sy != static_cast<int>(ddata->height)) {
    return nullptr;
  }
  return image;
}

void BeginTransparentPage(wmfAPI* api) {
  current_hooks->libwmf_begin(api);
  if (api->err != wmf_E_None) return;
  gdImagePtr image = PageImage(api);
  if (image == nullptr) {
    api->err = wmf_E_Glitch;
    return;
  }
  for (int y = 0; y < image->sy; ++y) {
    std::fill_n(image->tpixels[y], image->sx, gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent));
  }
}

std::uint32_t ToArgb(int gd_pixel) {
  const unsigned alpha7 = gdTrueColorGetAlpha(gd_pixel);
  const unsigned alpha = 255 - (alpha7 * 255 + 63) / 127;
  return alpha << 24 | (static_cast<unsigned>(gd_pixel) & 0x00FFFFFFu);
}

// Page pixel of a drawing coordinate, as libwmf's gd device computes it.
double PageX(const wmf_gd_t* d, float x) {
  return (x - d->bbox.TL.x) / (d->bbox.BR.x - d->bbox.TL.x) * d->width;
}
double PageY(const wmf_gd_t* d, float y) {
  return (y - d->bbox.TL.y) / (d->bbox.BR.y - d->bbox.TL.y) * d->height;
}

void FillEllipse(wmfAPI* api, wmfDrawArc_t* arc) {
  gdImagePtr image = PageImage(api);
  const wmfBrush* brush = WMF_DC_BRUSH(arc->dc);
  if (image != nullptr && brush != nullptr && WMF_BRUSH_STYLE(brush) == BS_SOLID) {
    const wmf_gd_t* d = WMF_GD_GetData(api);
    const double left = PageX(d, arc->TL.x), right = PageX(d, arc->BR.x);
    const double top = PageY(d, arc->TL.y), bottom = PageY(d, arc->BR.y);
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    const wmfRGB* c = WMF_BRUSH_COLOR(brush);
    const int colour = gdTrueColorAlpha(c->r, c->g, c->b, 0);
    if (rx > 0 && ry > 0) {
      const int y0 = std::max(0, static_cast<int>(std::ceil(cy - ry - 0.5)));
      const int y1 = std::min(image->sy - 1, static_cast<int>(std::floor(cy + ry - 0.5)));
      for (int y = y0; y <= y1; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1) continue;
        const double half = rx * std::sqrt(1 - dy * dy);
        const int x0 = std::max(0, static_cast<int>(std::ceil(cx - half - 0.5)));
        const int x1 = std::min(image->sx - 1, static_cast<int>(std::floor(cx + half - 0.5)));
        if (x1 >= x0) std::fill(image->tpixels[y] + x0, image->tpixels[y] + x1 + 1, colour);
      }
    }
  }
  current_hooks->libwmf_ellipse(api, arc);
}

void EndCopyingPage(wmfAPI* api) {
  gdImagePtr image = api->err == wmf_E_None ? PageImage(api) : nullptr;
  Picture* picture = current_hooks->picture;
  if (image != nullptr && image->sx == picture->width && image->sy == picture->height) {
    for (int y = 0; y < image->sy; ++y) {
      std::transform(image->tpixels[y], image->tpixels[y] + image->sx,
                     &picture->pixels[static_cast<std::size_t>(y) * picture->width], ToArgb);
    }
    current_hooks->copied = true;
  }
  current_hooks->libwmf_end(api);
}

struct Api {
  wmfAPI* api = nullptr;
  ~Api() {
    if (api != nullptr) wmf_api_destroy(api);
  }
};

}  // namespace

namespace {

Picture DecodeWholeWmf(Bytes data) {
  const MetafileSize size = ReadWmfSize(data);

  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  Api api;
  if (wmf_api_create(&api.api, flags, &options) != wmf_E_None) {
    throw PictureError("Cannot start the WMF renderer");
  }
  // libwmf reads from a buffer it may not write to, but its signature is not const.
  std::vector<unsigned char> copy(data.begin(), data.end());
  CapPenWidths(&copy, Le16(&data[14]));
  Budget budget{std::chrono::steady_clock::now() + kDrawingBudget};
  wmf_status_function(api.api, &budget, CheckBudget);
  if (wmf_mem_open(api.api, copy.data(), static_cast<long>(copy.size())) != wmf_E_None) {
    ThrowDamaged(kType, "it cannot be opened");
  }
  wmfD_Rect bbox{};
  if (wmf_scan(api.api, 0, &bbox) != wmf_E_None) {
    if (budget.exceeded) ThrowDamaged(kType, "reading it takes too long");
    ThrowDamaged(kType, "its records cannot be read");
  }

  wmf_gd_t* ddata = WMF_GD_GetData(api.api);
  ddata->type = wmf_gd_png;  // with no output flag: draw, write nothing, release the page
  ddata->flags &= ~static_cast<unsigned long>(WMF_GD_OUTPUT_FILE | WMF_GD_OUTPUT_MEMORY);
  ddata->width = static_cast<unsigned>(size.width);
  ddata->height = static_cast<unsigned>(size.height);
  // Points (1/72 inch) from the window origin to the far corner of the box.
  ddata->bbox.TL = {0, 0};
  ddata->bbox.BR = {static_cast<float>(size.inches_wide * 72),
                    static_cast<float>(size.inches_high * 72)};

  Picture picture = NewPicture(size.width, size.height, 0);
  auto* functions = static_cast<wmfFunctionReference*>(api.api->function_reference);
  PageHooks hooks{functions->device_begin, functions->device_end, functions->draw_ellipse, &picture,
                  false};
  functions->device_begin = BeginTransparentPage;
  functions->device_end = EndCopyingPage;
  functions->draw_ellipse = FillEllipse;
  current_hooks = &hooks;
  const wmf_error_t played = wmf_play(api.api, 0, &bbox);
  current_hooks = nullptr;
  if (budget.exceeded) ThrowDamaged(kType, "drawing it takes too long");
  if (played != wmf_E_None || !hooks.copied) ThrowDamaged(kType, "its records cannot be drawn");
  return picture;
}

}  // namespace

// Whole decodes only: what is kept is cut from the whole picture.
Picture DecodeWmf(Bytes data, const ShownParts* parts) {
  return KeepPlanned(DecodeWholeWmf(data), parts);
}

}  // namespace fw::imaging::detail
