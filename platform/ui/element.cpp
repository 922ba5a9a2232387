/*
 * Holds the geometry, picture and text state of the elements and turns each visible change into
 * dirty rectangles on the Screen. Most setters return early when nothing changes; the others store
 * the value and call MarkDirty, which reports an element only while it and its ancestors are
 * visible. Auto-sizing goes through SetBounds, so a change of size marks the old and the new area.
 * Positions are stored relative to the parent, and window coordinates are computed on demand by
 * walking up the parent chain.
 */
#include "platform/ui/element.h"

#include <algorithm>

#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace fw::ui {

// Rectangles that only touch do not overlap: {0, 0, 10, 10} and {10, 0, 5, 5} give l = r = 10.
// Every empty result is the all-zero Rect.
Rect Rect::Intersect(const Rect& o) const {
  const int l = std::max(left, o.left);
  const int t = std::max(top, o.top);
  const int r = std::min(Right(), o.Right());
  const int b = std::min(Bottom(), o.Bottom());
  if (r <= l || b <= t) return {};
  return {l, t, r - l, b - t};
}

// Returns the bounding box, which may cover area in neither rectangle. Empty operands are skipped,
// so a default Rect can start an accumulation without pulling in (0, 0).
Rect Rect::Union(const Rect& o) const {
  if (Empty()) return o;
  if (o.Empty()) return *this;
  const int l = std::min(left, o.left);
  const int t = std::min(top, o.top);
  const int r = std::max(Right(), o.Right());
  const int b = std::max(Bottom(), o.Bottom());
  return {l, t, r - l, b - t};
}

// The parent keeps a plain pointer, so a child must outlive any drawing of its parent. Siblings of
// the same layer are drawn in the order they are constructed.
ScreenElement::ScreenElement(Screen& screen, std::string name, ElementKind kind,
                             ScreenElement* parent)
    : screen_(screen), name_(std::move(name)), kind_(kind), parent_(parent) {
  if (parent_) parent_->children_.push_back(this);
}

Rect ScreenElement::WindowRect() const {
  Rect r = bounds_;
  for (const ScreenElement* p = parent_; p; p = p->parent_) {
    r.left += p->bounds_.left;
    r.top += p->bounds_.top;
  }
  return r;
}

Rect ScreenElement::VisibleRect() const {
  Rect r = WindowRect();
  for (const ScreenElement* p = parent_; p && !r.Empty(); p = p->parent_) {
    r = r.Intersect(p->WindowRect());
  }
  return r;
}

bool ScreenElement::Showing() const {
  for (const ScreenElement* e = this; e; e = e->parent_) {
    if (!e->visible_) return false;
  }
  return true;
}

void ScreenElement::MarkDirty() {
  if (Showing()) screen_.MarkDirty(VisibleRect());
}

void ScreenElement::Invalidate() {
  MarkDirty();
}

// Marked on both sides of the assignment: the first call uncovers the old place, the second draws
// the new one.
void ScreenElement::SetBounds(int left, int top, int width, int height) {
  const Rect next{left, top, width, height};
  if (next == bounds_) return;
  MarkDirty();
  bounds_ = next;
  MarkDirty();
}

void ScreenElement::SetLeft(int v) {
  SetBounds(v, bounds_.top, bounds_.width, bounds_.height);
}
void ScreenElement::SetTop(int v) {
  SetBounds(bounds_.left, v, bounds_.width, bounds_.height);
}
void ScreenElement::SetWidth(int v) {
  SetBounds(bounds_.left, bounds_.top, v, bounds_.height);
}
void ScreenElement::SetHeight(int v) {
  SetBounds(bounds_.left, bounds_.top, bounds_.width, v);
}

// Only one of the two calls has an effect, since a hidden element marks nothing: the first when
// hiding, the second when showing.
void ScreenElement::SetVisible(bool v) {
  if (v == visible_) return;
  MarkDirty();
  visible_ = v;
  MarkDirty();
}

void ScreenElement::SetPicture(PicturePtr picture) {
  // Checked before anything changes, so a throw leaves the old picture in place. The compositor
  // indexes the pixels without a bounds check and relies on this.
  if (picture && !picture->Consistent()) {
    throw imaging::PictureError("Picture pixel count does not match its size");
  }
  MarkDirty();
  picture_ = std::move(picture);
  // Scanned once per picture so that drawing can copy opaque rows instead of blending each pixel.
  pictureOpaque_ = !picture_ || std::all_of(picture_->pixels.begin(), picture_->pixels.end(),
                                            [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  ApplyAutoSize();
  // Still needed after auto-sizing: SetBounds marks nothing when the new picture has the same
  // size.
  MarkDirty();
}

imaging::PixelRect ScreenElement::ShownPart(int pictureWidth, int pictureHeight, int width,
                                            int height, bool center) {
  // Centring truncates toward zero, as in the compositor.
  const int ox = center ? (width - pictureWidth) / 2 : 0;
  const int oy = center ? (height - pictureHeight) / 2 : 0;
  // A 100x80 picture centred in a 60x60 element has ox = -20 and oy = -10, so the part shown is
  // {20, 10, 60, 60}.
  const int left = std::max(0, -ox), top = std::max(0, -oy);
  const int right = std::min(pictureWidth, width - ox),
            bottom = std::min(pictureHeight, height - oy);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Unlike ShownPart this also counts the clipping by panels and the window. The overlap is found in
// window coordinates, then shifted by the picture's origin into picture pixels. Visibility is not
// considered.
imaging::PixelRect ScreenElement::PicturePartInView() const {
  if (!picture_ || picture_->Empty()) return {};
  const Rect er = WindowRect();
  const Rect view = VisibleRect().Intersect({0, 0, screen_.Width(), screen_.Height()});
  const int ox = er.left + (center_ ? (er.width - picture_->width) / 2 : 0);
  const int oy = er.top + (center_ ? (er.height - picture_->height) / 2 : 0);
  const Rect part = view.Intersect({ox, oy, picture_->width, picture_->height});
  if (part.Empty()) return {};
  return {part.left - ox, part.top - oy, part.width, part.height};
}

void ScreenElement::SetAutoSize(bool v) {
  autoSize_ = v;
  ApplyAutoSize();
}

void ScreenElement::SetCenter(bool v) {
  if (v == center_) return;
  center_ = v;
  MarkDirty();
}

void ScreenElement::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  MarkDirty();
  ApplyAutoSize();
}

void ScreenElement::SetFont(Font font) {
  font_ = std::move(font);
  MarkDirty();
  ApplyAutoSize();
}

void ScreenElement::SetColour(std::uint32_t rgb) {
  // Masked before the comparison, so a value differing only in its top byte counts as unchanged.
  rgb &= 0xFFFFFF;
  if (rgb == colour_) return;
  colour_ = rgb;
  MarkDirty();
}

void ScreenElement::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  MarkDirty();
}

void ScreenElement::SetAlign(Alignment a) {
  if (a == alignment_) return;
  alignment_ = a;
  MarkDirty();
}

// Panels are left alone, as they have no content size here.
void ScreenElement::ApplyAutoSize() {
  if (!autoSize_) return;
  if (kind_ == ElementKind::Picture) {
    // An element without a picture sizes itself to nothing.
    const bool has = picture_ && !picture_->Empty();
    SetBounds(bounds_.left, bounds_.top, has ? picture_->width : 0, has ? picture_->height : 0);
  } else if (kind_ == ElementKind::Text) {
    // An empty text (or a lone "&") measures as one blank, as the classic label does.
    std::string measured = text_;
    if (measured.empty() || measured == "&") measured += ' ';
    const TextSize size = screen_.Text().Measure(measured, font_);
    int left = bounds_.left;
    // Moves the left edge by the change in width so the right edge stays: left 10 and width 50
    // with a text now 30 wide give left 30, and the right edge remains 60.
    if (alignment_ == Alignment::Right) left += bounds_.width - size.width;
    SetBounds(left, bounds_.top, size.width, size.height);
  }
}

}  // namespace fw::ui
