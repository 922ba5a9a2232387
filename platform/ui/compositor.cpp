// The compositor: redraws the dirty rectangles of the 1024x768 frame.
//
// Every change to an element marks its old and new rectangles dirty; Compose()
// merges overlapping rectangles and redraws each one from the bottom: the
// background colour, the window's pictures and texts in their order, then the
// panels with their children clipped to them, then the open box. An element's
// afterPaint hook runs on the finished pixels of the part just redrawn, before
// anything above it is drawn.
#include <algorithm>
#include <exception>
#include <span>

#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace fw::ui {

namespace {

// Beyond this many separate rectangles one bounding rectangle is cheaper.
constexpr std::size_t kMaxDirtyRects = 32;

void Fill(std::vector<std::uint32_t>& frame, int stride, const Rect& r, std::uint32_t rgb) {
  for (int y = r.top; y < r.Bottom(); ++y) {
    auto row = frame.begin() + static_cast<std::ptrdiff_t>(y) * stride;
    std::fill(row + r.left, row + r.Right(), rgb & 0xFFFFFF);
  }
}

// x / 255 rounded to nearest, exact for x up to 255 * 255.
inline unsigned Div255(unsigned x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

inline std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t argb) {
  const unsigned a = argb >> 24;
  if (a == 255) return argb & 0xFFFFFF;
  if (a == 0) return dst;
  const unsigned na = 255 - a;
  const unsigned r = Div255(((argb >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * na);
  const unsigned g = Div255(((argb >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * na);
  const unsigned b = Div255((argb & 0xFF) * a + (dst & 0xFF) * na);
  return r << 16 | g << 8 | b;
}

// Merges rectangles that overlap until none do.
std::vector<Rect> MergeOverlaps(std::vector<Rect> rects) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (!rects[i].Intersect(rects[j]).Empty()) {
          rects[i] = rects[i].Union(rects[j]);
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
    }
  }
  return rects;
}

}  // namespace

void Screen::MarkDirty(const Rect& windowRect) {
  const Rect r = windowRect.Intersect({0, 0, width_, height_});
  if (r.Empty()) return;
  for (const Rect& d : dirty_) {
    if (d.Intersect(r) == r) return;  // already covered
  }
  std::erase_if(dirty_, [&](const Rect& d) { return r.Intersect(d) == d; });
  dirty_.push_back(r);
  if (dirty_.size() > kMaxDirtyRects) {
    Rect all;
    for (const Rect& d : dirty_) all = all.Union(d);
    dirty_.assign(1, all);
  }
}

void Screen::MarkAllDirty() {
  dirty_.assign(1, Rect{0, 0, width_, height_});
}

const std::vector<std::uint32_t>& Screen::Compose() {
  lastDirty_.clear();
  if (dirty_.empty()) return frame_;
  // Marks made while drawing (an error box from a hook) wait for the next Compose.
  std::vector<Rect> rects = MergeOverlaps(std::move(dirty_));
  dirty_.clear();
  for (const Rect& r : rects) ComposeRect(r);
  lastDirty_ = std::move(rects);
  return frame_;
}

void Screen::ComposeRect(const Rect& r) {
  Fill(frame_, width_, r, background);
  DrawLayer(topLevel_, r);
  if (const Dialog* d = CurrentDialog()) DrawDialog(*d, r);
}

void Screen::DrawLayer(const std::vector<ScreenElement*>& siblings, const Rect& clip) {
  for (const ScreenElement* e : siblings) {
    if (e->visible_ && e->kind_ != ElementKind::Panel) DrawElement(*e, clip);
  }
  for (const ScreenElement* e : siblings) {
    if (e->visible_ && e->kind_ == ElementKind::Panel) DrawElement(*e, clip);
  }
}

void Screen::DrawElement(const ScreenElement& e, const Rect& clip) {
  const Rect er = e.WindowRect();
  const Rect c = clip.Intersect(er);
  if (c.Empty()) return;
  switch (e.kind_) {
    case ElementKind::Picture: {
      const Picture* pic = e.picture_.get();
      if (!pic || pic->Empty()) break;
      // Centring truncates toward zero, so a larger picture shows its middle.
      const int ox = er.left + (e.center_ ? (er.width - pic->width) / 2 : 0);
      const int oy = er.top + (e.center_ ? (er.height - pic->height) / 2 : 0);
      // A picture kept in part draws its stored bands; nothing else of it can show.
      const PixelBand whole{{0, 0, pic->width, pic->height}, 0};
      const std::span<const PixelBand> bands =
          pic->Whole() ? std::span<const PixelBand>(&whole, 1) : std::span(pic->bands);
      for (const PixelBand& band : bands) {
        const imaging::PixelRect& b = band.rect;
        const Rect area = c.Intersect({ox + b.left, oy + b.top, b.width, b.height});
        for (int y = area.top; y < area.Bottom(); ++y) {
          const std::uint32_t* src =
              &pic->pixels[band.offset + static_cast<std::size_t>(y - oy - b.top) * b.width +
                           (area.left - ox - b.left)];
          std::uint32_t* dst = &frame_[static_cast<std::size_t>(y) * width_ + area.left];
          if (e.pictureOpaque_) {
            for (int i = 0; i < area.width; ++i) dst[i] = src[i] & 0xFFFFFF;
          } else {
            for (int i = 0; i < area.width; ++i) dst[i] = BlendPixel(dst[i], src[i]);
          }
        }
      }
      break;
    }
    case ElementKind::Text:
      if (!e.transparent_) Fill(frame_, width_, c, e.background);
      try {
        Text().Draw(e.text_, e.font_, e.colour_, frame_.data(), width_, c, er.left, er.top, true,
                    e.alignment_, er.width);
      } catch (const std::exception& ex) {
        // Without a face no text can be drawn: say so once, not on every frame.
        if (!textFailureShown_) {
          textFailureShown_ = true;
          ShowError(ex.what());
        }
      }
      break;
    case ElementKind::Panel:
      Fill(frame_, width_, c, e.background);
      DrawLayer(e.children_, c);
      break;
  }
  if (e.afterPaint) {
    PixelView view(frame_.data(), width_, c, er.left, er.top);
    try {
      e.afterPaint(view);
    } catch (const std::exception& ex) {
      ShowError(ex.what());
    } catch (...) {
      ShowError("Unknown error");
    }
  }
}

}  // namespace fw::ui
