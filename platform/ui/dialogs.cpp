// The application's boxes, drawn inside the window: the error box (stop icon,
// message, OK) and the plain message box (message, OK), centred on the screen
// in the classic grey look, with the application title in a blue caption bar.
// While one is open it takes the pointer and the keys; the next queued box shows
// when it is dismissed.
#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace fw::ui {

namespace {

constexpr int kFrame = 3;     // raised window edge
constexpr int kCaption = 18;  // caption bar height
constexpr int kMargin = 11;   // client margin
constexpr int kIcon = 32;     // stop icon size
constexpr int kIconGap = 13;  // between icon and text
constexpr int kButtonW = 75, kButtonH = 23;
constexpr int kMaxTextWidth = 600;  // the box wraps longer lines at blanks
constexpr int kMinClientWidth = 140;

// Plain 0xRRGGBB values. FillClipped stores them in the frame unmasked, so the top byte has to
// stay zero.
constexpr std::uint32_t kFace = 0xD4D0C8, kHighlight = 0xFFFFFF, kShadow = 0x808080,
                        kDarkShadow = 0x404040, kCaptionLeft = 0x0A246A, kCaptionRight = 0xA6CAF0,
                        kBlack = 0x000000;

// LayOutDialog measures with this font and DrawDialog draws with it; with two different fonts the
// wrapped lines would no longer fit the box.
const Font kBoxFont{};

// The clip must lie inside the frame, because nothing here checks the frame's bounds. An empty
// intersection has zero height, so nothing is written.
void FillClipped(std::vector<std::uint32_t>& frame, int stride, const Rect& r, const Rect& clip,
                 std::uint32_t rgb) {
  const Rect c = r.Intersect(clip);
  for (int y = c.top; y < c.Bottom(); ++y) {
    std::fill_n(frame.begin() + static_cast<std::ptrdiff_t>(y) * stride + c.left, c.width, rgb);
  }
}

// A classic raised (or sunken) two-pixel bevel around r.
void Bevel(std::vector<std::uint32_t>& frame, int stride, const Rect& r, const Rect& clip,
           bool sunken) {
  const std::uint32_t outerLight = sunken ? kDarkShadow : kFace;
  const std::uint32_t innerLight = sunken ? kShadow : kHighlight;
  const std::uint32_t outerDark = sunken ? kHighlight : kDarkShadow;
  const std::uint32_t innerDark = sunken ? kFace : kShadow;
  auto hline = [&](int x, int y, int w, std::uint32_t c) {
    FillClipped(frame, stride, {x, y, w, 1}, clip, c);
  };
  auto vline = [&](int x, int y, int h, std::uint32_t c) {
    FillClipped(frame, stride, {x, y, 1, h}, clip, c);
  };
  // Dark edges go first at full length. The light edges then stop one pixel short, which leaves
  // the top-right and bottom-left corners dark.
  hline(r.left, r.Bottom() - 1, r.width, outerDark);
  vline(r.Right() - 1, r.top, r.height, outerDark);
  hline(r.left, r.top, r.width - 1, outerLight);
  vline(r.left, r.top, r.height - 1, outerLight);
  hline(r.left + 1, r.Bottom() - 2, r.width - 2, innerDark);
  vline(r.Right() - 2, r.top + 1, r.height - 2, innerDark);
  hline(r.left + 1, r.top + 1, r.width - 3, innerLight);
  vline(r.left + 1, r.top + 1, r.height - 3, innerLight);
}

// Blends each channel separately, from a at t = 0 to b at t = 1. A t outside that range could
// spill one channel into the next. Halfway between 0x0A246A and 0xA6CAF0 red goes from 10 and 166
// to 88, giving 0x5877AD.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  auto ch = [&](int shift) {
    const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    return static_cast<std::uint32_t>(std::lround(va + (vb - va) * t)) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

// The stop icon: a red disc with a dark rim and a white X, edges smoothed by
// 4x4 supersampling.
void DrawStopIcon(std::vector<std::uint32_t>& frame, int stride, int left, int top,
                  const Rect& clip) {
  const Rect c = clip.Intersect({left, top, kIcon, kIcon});
  for (int y = c.top; y < c.Bottom(); ++y) {
    for (int x = c.left; x < c.Right(); ++x) {
      // Each counter is the share of the pixel's 16 samples inside a shape. Steps of 1/16 add up
      // exactly, so full coverage is exactly 1 and Mix then returns its second colour unchanged.
      double disc = 0, inner = 0, cross = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel, measured from the icon's centre at
          // (16, 16), so the disc is symmetric.
          const double px = x - left + (sx + 0.5) / 4 - 16, py = y - top + (sy + 0.5) / 4 - 16;
          const double r = std::hypot(px, py);
          if (r <= 15.5) disc += 1.0 / 16;
          if (r <= 14.0) inner += 1.0 / 16;
          const bool onDiagonal = std::abs(px - py) <= 2.4 || std::abs(px + py) <= 2.4;
          if (onDiagonal && std::abs(px) <= 7.5 && std::abs(py) <= 7.5) cross += 1.0 / 16;
        }
      }
      std::uint32_t& dst = frame[static_cast<std::size_t>(y) * stride + x];
      // Pixels wholly outside the disc keep what is already drawn, so the icon's corners show the
      // box face. Edge pixels are blended with it last, by the disc's coverage.
      if (disc <= 0) continue;
      std::uint32_t body = Mix(0x800000, 0xE81010, inner);  // rim to body
      body = Mix(body, 0xFFFFFF, cross);
      dst = Mix(dst, body, disc);
    }
  }
}

}  // namespace

// Adds a period when the last byte sorts after '.', so "File not found" gains one while "Done!"
// and "Done." stay as they are. The unsigned cast makes the bytes of non-ASCII characters count as
// greater where char is signed. The empty test must come first, as back() needs a character.
std::string Screen::ErrorText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void Screen::ShowError(const std::string& message) {
  ReleaseCapture();
  QueueDialog(Dialog::Kind::Error, ErrorText(message));
}

void Screen::ShowMessage(const std::string& text) {
  ReleaseCapture();
  QueueDialog(Dialog::Kind::Message, text);
}

// The title is copied and the layout computed now, so a later change of the screen's title does
// not reach boxes already waiting.
void Screen::QueueDialog(Dialog::Kind kind, const std::string& text) {
  Dialog d;
  d.kind = kind;
  d.title = title;
  d.text = text;
  LayOutDialog(d);
  dialogs_.push_back(std::move(d));
  // Only a box that lands at the front is visible. With another box ahead, clearing the press flag
  // would cancel a click in progress on that box's OK button.
  if (dialogs_.size() == 1) {
    dialogPressOnOk_ = false;
    MarkDirty(dialogs_.front().rect);
  }
}

void Screen::DismissDialog() {
  if (dialogs_.empty()) return;
  // Marked before the pop, while the front is still the closing box. The next box may be smaller
  // and would not cover the old area.
  MarkDirty(dialogs_.front().rect);
  dialogs_.pop_front();
  dialogPressOnOk_ = false;
  if (!dialogs_.empty()) MarkDirty(dialogs_.front().rect);
  // Called last, when the queue and the press flag are already settled, so the handler can open
  // another box. It runs for each dismissed box, even when more are waiting.
  if (OnDialogClosed) Guard(OnDialogClosed);
}

// Works in two passes: wrap the text into laidOut, then size the box around the widest wrapped
// line. The insets used here must match those in DrawDialog, which recomputes the text position
// from the rectangle.
void Screen::LayOutDialog(Dialog& d) {
  // Greedy word wrap at blanks; a word wider than the box is cut where it must be.
  auto width = [&](std::string_view s) {
    try {
      return Text().Measure(s, kBoxFont, false).width;
    } catch (const std::exception&) {
      return static_cast<int>(s.size()) * 6;  // no face: draw no text, keep a sane size
    }
  };
  std::string out;
  std::size_t start = 0;
  int lines = 0;
  // Keeps the box within the screen's height: 768 rows and a pitch of 13 give (768 - 120) / 13 =
  // 49 lines. Text beyond the limit is dropped.
  const int maxLines = std::max(1, (height_ - 120) / TextRenderer::LinePitch(kBoxFont));
  // The <= lets an empty text, or one ending in a line break, still produce a final blank line.
  while (start <= d.text.size() && lines < maxLines) {
    std::size_t end = d.text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = d.text.size();
    std::string_view para(d.text.data() + start, end - start);
    do {
      std::size_t cut = para.size();
      if (width(para) > kMaxTextWidth) {
        // Whole characters only: a cut inside a UTF-8 sequence would draw both halves
        // as other characters.
        std::size_t fit = 0;
        while (fit < para.size()) {
          const std::size_t next = fit + CharacterLength(para, fit);
          if (width(para.substr(0, next)) > kMaxTextWidth) break;
          fit = next;
        }
        // The search reaches one byte past the fitting part, so a blank directly after a word that
        // just fits counts as the break. A blank at position 0 is refused, since it would give an
        // empty line. With no usable blank at least one whole character is taken, so the loop
        // always advances.
        const std::size_t blank = para.substr(0, fit + 1).find_last_of(' ');
        cut = (blank != std::string_view::npos && blank > 0)
                  ? blank
                  : std::max<std::size_t>(fit, CharacterLength(para, 0));
      }
      if (lines > 0) out += "\r\n";
      out.append(para.substr(0, cut));
      ++lines;
      para.remove_prefix(cut);
      // Swallows the single blank at the break; further blanks stay and indent the next line.
      if (!para.empty() && para.front() == ' ') para.remove_prefix(1);
    } while (!para.empty() && lines < maxLines);
    if (end >= d.text.size()) break;
    // "\r\n" counts as one break, and so does a lone "\r" or "\n". For "a\r\nb" end is 1 and the
    // next start is 3.
    start =
        end + ((d.text[end] == '\r' && end + 1 < d.text.size() && d.text[end + 1] == '\n') ? 2 : 1);
  }
  d.laidOut = out;

  int textW = 0;
  const int pitch = TextRenderer::LinePitch(kBoxFont);
  std::size_t from = 0;
  while (true) {
    const std::size_t to = out.find("\r\n", from);
    textW = std::max(textW, width(std::string_view(out).substr(from, to - from)));
    if (to == std::string::npos) break;
    from = to + 2;
  }
  const int textH = pitch * std::max(lines, 1);
  const bool icon = d.kind == Dialog::Kind::Error;
  const int textLeft = kMargin + (icon ? kIcon + kIconGap : 3);
  const int contentH = icon ? std::max(kIcon, textH) : textH;
  // An error with one 200-pixel line and a short title: textLeft is 11 + 32 + 13 = 56, clientW 56
  // + 200 + 14 = 270 and w 276. With a pitch of 13 the icon sets the content height, so clientH is
  // 11 + 32 + 13 + 23 + 11 = 90 and h 115. On a 1024x768 screen the box stands at (374, 326).
  const int clientW = std::max({textLeft + textW + kMargin + 3, kButtonW + 2 * kMargin,
                                width(d.title) + 40, kMinClientWidth});
  const int clientH = kMargin + contentH + 13 + kButtonH + kMargin;
  const int w = clientW + 2 * kFrame;
  const int h = clientH + 2 * kFrame + kCaption + 1;
  d.rect = {(width_ - w) / 2, (height_ - h) / 2, w, h};
  const int clientTop = d.rect.top + kFrame + kCaption + 1;
  // Kept in window coordinates, so the pointer handlers can test their x and y against it
  // directly.
  d.okButton = {d.rect.left + (w - kButtonW) / 2, clientTop + kMargin + contentH + 13, kButtonW,
                kButtonH};
}

// A box must be open: front() on an empty queue is undefined. The same holds for a release that
// follows a press on OK.
void Screen::DialogPointerDown(MouseButton button, int x, int y) {
  const Dialog& d = dialogs_.front();
  if (button == MouseButton::Left && d.okButton.Contains(x, y)) {
    dialogPressOnOk_ = true;
    MarkDirty(d.okButton);
  }
}

void Screen::DialogPointerUp(MouseButton button, int x, int y) {
  if (button != MouseButton::Left || !dialogPressOnOk_) return;
  // Cleared wherever the release happens, so letting go outside the button cancels the click and
  // draws it raised again.
  dialogPressOnOk_ = false;
  const Dialog& d = dialogs_.front();
  MarkDirty(d.okButton);
  // Has to stay last, because dismissing pops the box that d refers to.
  if (d.okButton.Contains(x, y)) DismissDialog();
}

// Runs once for each dirty rectangle that touches the box, so every pixel must come out the same
// whatever the clip is.
void Screen::DrawDialog(const Dialog& d, const Rect& clip) {
  const Rect c = clip.Intersect(d.rect);
  if (c.Empty()) return;
  const int stride = width_;
  FillClipped(frame_, stride, d.rect, c, kFace);
  Bevel(frame_, stride, d.rect, c, false);

  const Rect caption{d.rect.left + kFrame, d.rect.top + kFrame, d.rect.width - 2 * kFrame,
                     kCaption};
  const Rect cc = c.Intersect(caption);
  for (int x = cc.left; x < cc.Right(); ++x) {
    // The shade depends on the position in the whole caption, not in the clip, so a partial redraw
    // matches its surroundings. Dividing by width - 1 makes the last column exactly kCaptionRight.
    const double t = caption.width > 1 ? double(x - caption.left) / (caption.width - 1) : 0;
    FillClipped(frame_, stride, {x, cc.top, 1, cc.height}, c, Mix(kCaptionLeft, kCaptionRight, t));
  }
  const int clientTop = caption.Bottom() + 1;
  const bool icon = d.kind == Dialog::Kind::Error;
  const int textLeft = d.rect.left + kFrame + kMargin + (icon ? kIcon + kIconGap : 3);
  if (icon) DrawStopIcon(frame_, stride, d.rect.left + kFrame + kMargin, clientTop + kMargin, c);

  const Rect button = d.okButton;
  const bool pressed = dialogPressOnOk_;
  // The default button: a black frame around the bevel, and a dotted focus mark.
  FillClipped(frame_, stride, button, c, kBlack);
  const Rect inner{button.left + 1, button.top + 1, button.width - 2, button.height - 2};
  FillClipped(frame_, stride, inner, c, kFace);
  // A pressed button gets a flat one-pixel shadow outline in place of the bevel.
  if (pressed) {
    FillClipped(frame_, stride, inner, c, kShadow);
    FillClipped(frame_, stride, {inner.left + 1, inner.top + 1, inner.width - 2, inner.height - 2},
                c, kFace);
  } else {
    Bevel(frame_, stride, inner, c, false);
  }
  const Rect focus{inner.left + 3, inner.top + 3, inner.width - 6, inner.height - 6};
  // Dots start at the mark's own corner rather than the clip's, which keeps the pattern in step
  // between partial redraws.
  for (int x = focus.left; x < focus.Right(); x += 2) {
    FillClipped(frame_, stride, {x, focus.top, 1, 1}, c, kBlack);
    FillClipped(frame_, stride, {x, focus.Bottom() - 1, 1, 1}, c, kBlack);
  }
  for (int y = focus.top; y < focus.Bottom(); y += 2) {
    FillClipped(frame_, stride, {focus.left, y, 1, 1}, c, kBlack);
    FillClipped(frame_, stride, {focus.Right() - 1, y, 1, 1}, c, kBlack);
  }

  // Text comes after everything else, so an exception here costs only the lettering.
  try {
    TextRenderer& text = Text();
    // The caption is bold: the regular face drawn twice, one pixel apart.
    const int captionTop = caption.top + (kCaption - TextRenderer::LinePitch(kBoxFont)) / 2 + 1;
    for (int dx = 0; dx < 2; ++dx) {
      text.Draw(d.title, kBoxFont, 0xFFFFFF, frame_.data(), stride, c.Intersect(caption),
                caption.left + 4 + dx, captionTop, false);
    }
    const int pitch = TextRenderer::LinePitch(kBoxFont);
    const int lines = 1 + static_cast<int>(std::count(d.laidOut.begin(), d.laidOut.end(), '\n'));
    // Short text is centred beside the icon: with a pitch of 13, one line starts (32 - 13) / 2 = 9
    // pixels down. Three lines are taller than the icon and start at its top.
    const int textTop = clientTop + kMargin + (icon ? std::max(0, (kIcon - pitch * lines) / 2) : 0);
    text.Draw(d.laidOut, kBoxFont, kBlack, frame_.data(), stride, c, textLeft, textTop, false);
    const int shift = pressed ? 1 : 0;
    text.Draw("OK", kBoxFont, kBlack, frame_.data(), stride, c.Intersect(inner), inner.left + shift,
              inner.top + (inner.height - pitch) / 2 + shift, false, Alignment::Center,
              inner.width);
  } catch (const std::exception&) {
    // No face: the box still shows its frame and button and takes OK.
  }
}

}  // namespace fw::ui
