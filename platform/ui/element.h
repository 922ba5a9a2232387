// ScreenElement: one positioned element of the window (picture, text or panel).
//
// Geometry is in pixels relative to the parent's client area. Every setter that
// changes what is drawn marks the old and new rectangles dirty on the Screen, so
// the compositor redraws only what changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/picture.h"

namespace fw::ui {

using Picture = imaging::Picture;
using PicturePtr = std::shared_ptr<const Picture>;
using PixelBand = imaging::PixelBand;

class Screen;

enum class ElementKind { Picture, Text, Panel };
enum class MouseButton { Left, Right, Middle };
enum class DragState { Enter, Move, Leave };
enum class Alignment { Left, Right, Center };

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
  bool Empty() const { return width <= 0 || height <= 0; }
  Rect Intersect(const Rect& o) const;
  Rect Union(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

struct Font {
  std::string family = "Tahoma";
  int pixelHeight = 11;  // em height; lines are pixelHeight + 2 apart
  int charset = 0;       // kept for fidelity; glyphs are looked up by character
};

// View of the finished frame pixels inside one element's rectangle (window
// coordinates are translated: (0,0) is the element's top-left). Writes outside
// the element or the frame are ignored.
class PixelView {
 public:
  PixelView(std::uint32_t* frame, int stride, Rect clip, int originX, int originY)
      : frame_(frame), stride_(stride), clip_(clip), ox_(originX), oy_(originY) {}
  bool Inside(int x, int y) const { return clip_.Contains(x + ox_, y + oy_); }
  std::uint32_t Get(int x, int y) const {
    return Inside(x, y) ? frame_[(y + oy_) * stride_ + x + ox_] : 0;
  }
  void Set(int x, int y, std::uint32_t rgb) {
    if (Inside(x, y)) frame_[(y + oy_) * stride_ + x + ox_] = rgb;
  }

 private:
  std::uint32_t* frame_;
  int stride_;
  Rect clip_;
  int ox_, oy_;
};

class ScreenElement {
 public:
  ScreenElement(Screen& screen, std::string name, ElementKind kind, ScreenElement* parent);
  ScreenElement(const ScreenElement&) = delete;
  ScreenElement& operator=(const ScreenElement&) = delete;

  const std::string& Name() const { return name_; }
  ElementKind Kind() const { return kind_; }
  ScreenElement* Parent() const { return parent_; }
  const std::vector<ScreenElement*>& Children() const { return children_; }

  // Geometry (relative to the parent's client area).
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  Rect Bounds() const { return bounds_; }
  Rect WindowRect() const;  // bounds in window coordinates
  // The window rectangle clipped to every ancestor panel: where it can draw.
  Rect VisibleRect() const;
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Shown and every ancestor shown.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v) { enabled_ = v; }

  int tag = 0;
  bool autoDrag = false;  // a left press starts a drag at once

  // Pictures. With auto-size on the element takes the picture's size whenever a
  // picture is set and whenever auto-size is switched on (0x0 without a picture); setting the width
  // or height directly is obeyed either way. A picture is always drawn at its own size, clipped to
  // the element (the stretch flag is kept but never drawn). Pixels are blended over what lies
  // beneath by their alpha.
  const PicturePtr& GetPicture() const { return picture_; }
  void SetPicture(PicturePtr picture);
  void SetPicture(Picture picture) {
    SetPicture(std::make_shared<const Picture>(std::move(picture)));
  }
  // Loads a file through fw::imaging; throws imaging::PictureError on failure and
  // leaves the element as it was.
  void LoadFromFile(const std::string& path);
  // The same, decoding only the parts `shown` names (see imaging::LoadPictureParts);
  // the picture keeps its true size for auto-size and centring.
  void LoadFromFile(const std::string& path, const imaging::ShownParts& shown);
  // The pixels of a picture of the given size that an element of the given size
  // shows, centred or from its top-left corner, as the compositor draws it.
  static imaging::PixelRect ShownPart(int pictureWidth, int pictureHeight, int width, int height,
                                      bool center);
  // The part of its picture this element draws where it stands, by its bounds and
  // centring, clipped to its panels and the window; empty without a picture.
  imaging::PixelRect PicturePartInView() const;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v) { stretch_ = v; }

  // Texts. "\r\n" breaks lines, tabs expand, "&" underlines the next character and
  // "&&" draws one "&". With auto-size on the element takes the size of its text
  // (an empty text measures as one blank) whenever the text or font changes or
  // auto-size is switched on; its left edge stays, except for right alignment,
  // where the right edge stays. Each line is aligned within the element's width.
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  const Font& GetFont() const { return font_; }
  void SetFont(Font font);
  std::uint32_t Colour() const { return colour_; }  // 0xRRGGBB
  void SetColour(std::uint32_t rgb);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  Alignment Align() const { return alignment_; }
  void SetAlign(Alignment a);
  // Panels, and opaque texts. Call Invalidate() after changing it on a shown element.
  std::uint32_t background = 0x000000;

  // Runs over the finished frame inside this element's rectangle after the
  // element (and everything beneath it; for a panel, its children too) is drawn,
  // before anything above it. Only the part being redrawn is inside the view, so
  // the hook must give the same result for any part. An exception from it shows
  // the error box. Call Invalidate() when the effect's result changes.
  std::function<void(PixelView&)> afterPaint;

  void Invalidate();  // redraw this element's rectangle

  // Handlers. Coordinates are relative to this element.
  // Handlers run inside the screen's guard: an exception that escapes one ends the
  // event's delivery and shows the error box.
  std::function<void(MouseButton, int x, int y)> OnMouseDown;
  std::function<void(MouseButton, int x, int y)> OnMouseUp;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void()> OnClick;
  // accept is set beforehand when this handler exists; it may clear it.
  std::function<void(ScreenElement& source, int x, int y, DragState state, bool& accept)>
      OnDragOver;
  std::function<void(ScreenElement& source, int x, int y)> OnDragDrop;

 private:
  friend class Screen;
  void ApplyAutoSize();
  void MarkDirty();

  Screen& screen_;
  std::string name_;
  ElementKind kind_;
  ScreenElement* parent_;
  std::vector<ScreenElement*> children_;
  Rect bounds_;
  bool visible_ = true;
  bool enabled_ = true;
  PicturePtr picture_;
  bool pictureOpaque_ = true;  // every pixel's alpha is 255: rows can be copied
  bool autoSize_ = false;
  bool center_ = false;
  bool stretch_ = false;
  std::string text_;
  Font font_;
  std::uint32_t colour_ = 0x000000;
  bool transparent_ = false;
  Alignment alignment_ = Alignment::Left;
};

}  // namespace fw::ui
