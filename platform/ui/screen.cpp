// The window's input side: element registry, the one pointer dispatcher, keys,
// wheel, automatic drag, timers and close. Composition is in compositor.cpp and
// the boxes in dialogs.cpp.
//
// Dispatch follows the classic window rules: the topmost shown, enabled element
// under the pointer gets an event whether or not it handles it; a left press
// captures the pointer for the pressed element until the left release; a click
// is a left press and release on the same element with the release inside it.
// Each input event is delivered inside one Guard, so an exception in one
// handler ends that event's delivery (as it would end the window message) and
// shows the error box.
#include "platform/ui/screen.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/ui/text.h"

namespace fw::ui {

namespace {

bool IsDoublePress(int clicks) {
  return clicks >= 2 && clicks % 2 == 0;
}

}  // namespace

Screen::Screen(int width, int height)
    : width_(width), height_(height), frame_(static_cast<std::size_t>(width) * height, 0) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("Screen size must be positive");
  MarkAllDirty();
}

Screen::~Screen() = default;

ScreenElement& Screen::Add(std::string name, ElementKind kind, ScreenElement* parent) {
  if (Find(name)) throw std::invalid_argument("Duplicate element name: " + name);
  if (parent && parent->kind_ != ElementKind::Panel) {
    throw std::invalid_argument("Only a panel can hold elements: " + parent->name_);
  }
  elements_.push_back(std::make_unique<ScreenElement>(*this, std::move(name), kind, parent));
  ScreenElement& e = *elements_.back();
  if (!parent) topLevel_.push_back(&e);
  e.MarkDirty();
  return e;
}

ScreenElement* Screen::Find(const std::string& name) const {
  for (const auto& e : elements_) {
    if (e->name_ == name) return e.get();
  }
  return nullptr;
}

TextRenderer& Screen::Text() {
  if (!text_) text_ = std::make_unique<TextRenderer>();
  return *text_;
}

// ---- Hit testing.

ScreenElement* Screen::HitIn(const std::vector<ScreenElement*>& siblings, int x, int y) const {
  // Panels lie above every picture and text of their parent, so they are tried first.
  for (int pass = 0; pass < 2; ++pass) {
    const bool panels = pass == 0;
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
      ScreenElement* e = *it;
      if ((e->kind_ == ElementKind::Panel) != panels) continue;
      if (!e->visible_ || !e->enabled_ || !e->WindowRect().Contains(x, y)) continue;
      if (panels) {
        if (ScreenElement* child = HitIn(e->children_, x, y)) return child;
      }
      return e;
    }
  }
  return nullptr;
}

ScreenElement* Screen::HitTest(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return nullptr;
  return HitIn(topLevel_, x, y);
}

CursorShape Screen::Cursor() const {
  if (busy_) return CursorShape::Busy;
  if (Dragging() && !dragAccepted_) return CursorShape::NoDrop;
  return CursorShape::Arrow;
}

void Screen::SetBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (OnCursorChanged) OnCursorChanged(Cursor());
}

// ---- Guard.

bool Screen::GuardOk(const std::function<void()>& handler) {
  if (!handler) return true;
  try {
    handler();
    return true;
  } catch (const std::exception& e) {
    ShowError(e.what());
  } catch (...) {
    ShowError("Unknown error");
  }
  return false;
}

void Screen::Guard(const std::function<void()>& handler) {
  GuardOk(handler);
}

// ---- Pointer.

void Screen::ReleaseCapture() {
  // Called from ShowError too: a drag-over handler that throws while the drag
  // ends queues its own box instead of escaping the error path.
  if (Dragging()) Guard([&] { EndDrag(false); });
  captured_ = nullptr;
  pressed_ = nullptr;
  pressIsDouble_ = false;
}

void Screen::PointerMove(int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
  if (CurrentDialog()) return;
  if (Dragging()) {
    Guard([&] { UpdateDrag(x, y); });
    return;
  }
  DeliverMove(x, y);
}

void Screen::DeliverMove(int x, int y) {
  ScreenElement* target = captured_ ? captured_ : HitTest(x, y);
  if (!target || !target->OnMouseMove) return;
  const Rect r = target->WindowRect();
  Guard([&] { target->OnMouseMove(x - r.left, y - r.top); });
}

void Screen::PointerDown(MouseButton button, int x, int y, int clicks) {
  heldButtons_ |= 1u << static_cast<unsigned>(button);
  pointerX_ = x;
  pointerY_ = y;
  if (CurrentDialog()) {
    DialogPointerDown(button, x, y);
    return;
  }
  if (Dragging()) return;  // no other pointer event reaches the elements during a drag
  ScreenElement* target = captured_ ? captured_ : HitTest(x, y);
  if (!target) return;
  const bool isDouble = IsDoublePress(clicks);
  if (button == MouseButton::Left && !captured_) {
    if (target->autoDrag) {
      // The drag starts at once, on the second press of a double click as well,
      // and the press reaches no handler of the source.
      dragSource_ = target;
      captured_ = target;
      dragTarget_ = nullptr;
      dragAccepted_ = false;
      Guard([&] { UpdateDrag(x, y); });
      return;
    }
    captured_ = target;
    pressed_ = target;
    pressIsDouble_ = isDouble;
  }
  if (!target->OnMouseDown) return;
  const Rect r = target->WindowRect();
  Guard([&] { target->OnMouseDown(button, x - r.left, y - r.top); });
}

void Screen::PointerUp(MouseButton button, int x, int y) {
  const bool wasHeld = heldButtons_ != 0;
  heldButtons_ &= ~(1u << static_cast<unsigned>(button));
  DeliverPointerUp(button, x, y);
  if (wasHeld && heldButtons_ == 0 && OnButtonsReleased) Guard(OnButtonsReleased);
}

void Screen::ForgetButtons() {
  const bool wasHeld = heldButtons_ != 0;
  heldButtons_ = 0;
  if (wasHeld && OnButtonsReleased) Guard(OnButtonsReleased);
}

void Screen::DeliverPointerUp(MouseButton button, int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
  if (CurrentDialog()) {
    DialogPointerUp(button, x, y);
    return;
  }
  if (Dragging()) {
    if (button == MouseButton::Middle) return;
    Guard([&] {
      if (x != dragX_ || y != dragY_) UpdateDrag(x, y);
      if (Dragging()) EndDrag(true);
    });
    return;
  }
  ScreenElement* target = captured_ ? captured_ : HitTest(x, y);
  bool click = false;
  if (button == MouseButton::Left) {
    click = target && target == pressed_ && !pressIsDouble_ && target->WindowRect().Contains(x, y);
    captured_ = nullptr;
    pressed_ = nullptr;
    pressIsDouble_ = false;
  }
  if (!target) return;
  const Rect r = target->WindowRect();
  // The click comes before the release handler, as in the classic control.
  Guard([&] {
    if (click && target->OnClick) target->OnClick();
    if (target->OnMouseUp) target->OnMouseUp(button, x - r.left, y - r.top);
  });
}

void Screen::CaptureLost() {
  ReleaseCapture();
  // The release will never be reported to this window.
  ForgetButtons();
}

void Screen::Wheel(int notches, int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
  if (CurrentDialog()) return;
  for (int i = 0; i < std::abs(notches); ++i) {
    const auto& handler = notches > 0 ? OnMouseWheelUp : OnMouseWheelDown;
    if (!handler) return;
    if (!GuardOk([&] { handler(x, y); })) return;
    if (CurrentDialog()) return;
  }
}

// ---- Keys.

void Screen::KeyDown(int vkey) {
  if (CurrentDialog()) {
    if (vkey == vk::Return || vkey == vk::Space || vkey == vk::Escape) DismissDialog();
    return;
  }
  if (Dragging() && vkey == vk::Escape) {
    Guard([&] { EndDrag(false); });
    return;
  }
  if (OnKeyDown) Guard([&] { OnKeyDown(vkey); });
}

void Screen::KeyUp(int vkey) {
  if (CurrentDialog()) return;
  if (OnKeyUp) Guard([&] { OnKeyUp(vkey); });
}

// ---- Automatic drag.

bool Screen::SendDragOver(ScreenElement& target, ScreenElement& source, int x, int y,
                          DragState state) {
  bool accept = static_cast<bool>(target.OnDragOver);
  if (!target.OnDragOver) return false;
  const Rect r = target.WindowRect();
  target.OnDragOver(source, x - r.left, y - r.top, state, accept);
  return accept;
}

void Screen::UpdateDrag(int x, int y) {
  ScreenElement* source = dragSource_;
  ScreenElement* next = HitTest(x, y);
  if (next != dragTarget_) {
    ScreenElement* previous = dragTarget_;
    dragTarget_ = nullptr;
    if (previous) SendDragOver(*previous, *source, dragX_, dragY_, DragState::Leave);
    if (!Dragging()) return;
    dragTarget_ = next;
    dragX_ = x;
    dragY_ = y;
    if (next) SendDragOver(*next, *source, x, y, DragState::Enter);
    if (!Dragging()) return;
  }
  dragX_ = x;
  dragY_ = y;
  dragAccepted_ = false;
  if (next) {
    const bool accepted = SendDragOver(*next, *source, x, y, DragState::Move);
    if (Dragging()) dragAccepted_ = accepted;
  }
}

void Screen::EndDrag(bool drop) {
  // The state is cleared before the last handlers run, so an error shown from
  // one of them cannot end the same drag twice.
  ScreenElement* source = dragSource_;
  ScreenElement* target = dragTarget_;
  dragSource_ = nullptr;
  dragTarget_ = nullptr;
  dragAccepted_ = false;
  captured_ = nullptr;
  pressed_ = nullptr;
  if (!source || !target) return;
  const bool accepted = SendDragOver(*target, *source, dragX_, dragY_, DragState::Leave);
  if (drop && accepted && target->OnDragDrop) {
    const Rect r = target->WindowRect();
    target->OnDragDrop(*source, dragX_ - r.left, dragY_ - r.top);
  }
}

// ---- Close.

void Screen::Close() {
  if (closed_ || closing_) return;
  closing_ = true;
  const bool ok = GuardOk(OnClose);
  closing_ = false;
  if (ok) closed_ = true;
}

// ---- Timers.

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on && screen_) due_ = screen_->now_ + intervalMs;
}

Timer& Screen::AddTimer(int intervalMs, bool enabled, std::function<void()> onTimer) {
  timers_.push_back(std::make_unique<Timer>());
  Timer& t = *timers_.back();
  t.screen_ = this;
  t.intervalMs = intervalMs;
  t.OnTimer = std::move(onTimer);
  t.SetEnabled(enabled);
  return t;
}

void Screen::AdvanceTime(std::int64_t ms, bool coalesce) {
  const std::int64_t end = now_ + std::max<std::int64_t>(ms, 0);
  for (;;) {
    Timer* next = nullptr;
    for (const auto& t : timers_) {
      if (!t->enabled_ || t->intervalMs <= 0 || t->due_ > end) continue;
      if (!next || t->due_ < next->due_) next = t.get();
    }
    if (!next) break;
    now_ = std::max(now_, next->due_);
    next->due_ += next->intervalMs;
    while (coalesce && next->due_ <= end) next->due_ += next->intervalMs;
    if (next->OnTimer) Guard(next->OnTimer);
  }
  now_ = end;
}

std::int64_t Screen::MsUntilNextTimer() const {
  std::int64_t best = -1;
  for (const auto& t : timers_) {
    if (!t->enabled_ || t->intervalMs <= 0) continue;
    const std::int64_t wait = std::max<std::int64_t>(t->due_ - now_, 0);
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

}  // namespace fw::ui
