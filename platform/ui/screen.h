// Screen: the window, independent of any host. It owns the elements in drawing
// order, routes pointer, key, wheel and drag input by the window's delivery rules,
// runs the 100 ms timers from a clock that tests advance by hand, composes the
// 1024x768 frame, and shows the error and message boxes inside the window.
//
// The SDL host (sdl_host.h) and the tests feed the same entry points, so
// everything the user can do is testable without a window.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "element.h"

namespace fw::ui {

class TextRenderer;

// Windows virtual-key codes: the form sees these for every key-down.
namespace vk {
inline constexpr int Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18,
                     Pause = 19, Capital = 20, Escape = 27, Space = 32, Prior = 33, Next = 34,
                     End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45,
                     Delete = 46, F1 = 112, F4 = 115, F10 = 121;
}

enum class CursorShape { Arrow, NoDrop, Busy };

class Timer {
 public:
  int intervalMs = 100;  // a timer with an interval of 0 or less never ticks
  std::function<void()> OnTimer;
  bool Enabled() const { return enabled_; }
  // Switching on a timer that is off starts its interval from now; switching on
  // one that is already on changes nothing, so its ticks keep their rhythm.
  void SetEnabled(bool on);

 private:
  friend class Screen;
  Screen* screen_ = nullptr;
  bool enabled_ = false;
  std::int64_t due_ = 0;
};

// A box drawn inside the window: the error box (stop icon) or a plain message.
struct Dialog {
  enum class Kind { Error, Message };
  Kind kind;
  std::string title;
  std::string text;     // the message as shown ("." rule applied for errors)
  std::string laidOut;  // text with the line breaks of the box's word wrap
  Rect rect;            // where it is drawn, window coordinates
  Rect okButton;        // the OK button, window coordinates
};

class Screen {
 public:
  explicit Screen(int width = 1024, int height = 768);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Elements are drawn in the order they are added (first at the bottom); panels
  // and their children are drawn above every picture and text of the window.
  ScreenElement& Add(std::string name, ElementKind kind, ScreenElement* parent = nullptr);
  ScreenElement* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<ScreenElement>>& Elements() const { return elements_; }

  std::string caption;                  // window caption
  std::string title = "Fernwick";       // application title: dialogs carry it
  std::uint32_t background = 0xF0F0F0;  // button-face colour under everything

  // Form-level handlers.
  std::function<void(int vkey)> OnKeyDown;  // every key-down, auto-repeats included
  std::function<void(int vkey)> OnKeyUp;
  std::function<void(int x, int y)> OnMouseWheelDown;  // one call per notch
  std::function<void(int x, int y)> OnMouseWheelUp;
  std::function<void()> OnClose;  // the window is closing

  // ---- Input, in window coordinates. `clicks` is 2 for the second press of a
  // double click (which reaches the press handler but makes no click); any even
  // count counts as such. Every handler runs inside Guard. While a box is open
  // it takes the pointer and the keys (OK by a click on its button, Enter, Space
  // or Escape) and no element or form handler sees them.
  void PointerMove(int x, int y);
  void PointerDown(MouseButton button, int x, int y, int clicks = 1);
  void PointerUp(MouseButton button, int x, int y);
  void Wheel(int notches, int x, int y);  // > 0 up, < 0 down
  void KeyDown(int vkey);
  void KeyUp(int vkey);
  // The platform took the pointer away: capture ends with no click, and a drag
  // ends without drop.
  void CaptureLost();

  ScreenElement* Captured() const { return captured_; }
  // True while any mouse button pressed on the window is still down.
  bool ButtonHeld() const { return heldButtons_ != 0; }
  // Called (guarded) once the last held button is released or the capture is lost.
  std::function<void()> OnButtonsReleased;
  bool Dragging() const { return dragSource_ != nullptr; }
  ScreenElement* DragSource() const { return dragSource_; }
  // The topmost shown, enabled element at a window point (panels pass to children).
  ScreenElement* HitTest(int x, int y) const;
  CursorShape Cursor() const;
  void SetBusy(bool busy);  // the busy pointer while a long folder read runs
  // Told at once when the pointer shape changes inside a handler (busy on and
  // off), since the host otherwise looks only between events.
  std::function<void(CursorShape)> OnCursorChanged;

  // ---- Close.
  // Runs OnClose (guarded) and marks the screen closed. A close handler that
  // throws shows the error box and the window stays open, as a failed close does.
  void Close();
  bool Closed() const { return closed_; }

  // ---- Timers, driven by the screen's clock.
  Timer& AddTimer(int intervalMs, bool enabled, std::function<void()> onTimer);
  std::int64_t Now() const { return now_; }
  // Moves the clock forward, firing every timer that falls due, in time order
  // (a timer due several times fires several times; equal times fire in the
  // order the timers were added). Ticks run while a box is open.
  // With coalesce (the live loop) a timer that fell behind fires once, as a
  // message queue holds one tick at most; tests step the clock exactly.
  void AdvanceTime(std::int64_t ms, bool coalesce = false);
  // Milliseconds until the next enabled timer is due (-1 when none).
  std::int64_t MsUntilNextTimer() const;

  // ---- Errors and boxes.
  // Runs a handler; an exception that escapes it is shown in the error box.
  void Guard(const std::function<void()>& handler);
  // Error box: releases capture and ends a drag (without drop) first; appends "."
  // when the message is not empty and its last character's code (unsigned) is
  // greater than that of ".". Boxes queue: the next shows when one is dismissed.
  void ShowError(const std::string& message);
  // A plain box with no icon; it too releases capture first.
  void ShowMessage(const std::string& text);
  // The "." rule of the error box.
  static std::string ErrorText(const std::string& message);
  const Dialog* CurrentDialog() const { return dialogs_.empty() ? nullptr : &dialogs_.front(); }
  std::size_t DialogCount() const { return dialogs_.size(); }
  void DismissDialog();  // presses OK on the current box
  std::function<void()> OnDialogClosed;

  // ---- Composition.
  // Redraws the dirty parts and returns the frame (0x00RRGGBB, width*height).
  const std::vector<std::uint32_t>& Compose();
  const std::vector<std::uint32_t>& Frame() const { return frame_; }
  std::uint32_t PixelAt(int x, int y) const { return frame_[y * width_ + x]; }
  // Rectangles changed by the last Compose(), for the host's upload.
  const std::vector<Rect>& LastDirty() const { return lastDirty_; }
  bool NeedsCompose() const { return !dirty_.empty(); }
  void MarkDirty(const Rect& windowRect);
  void MarkAllDirty();

  // Created on first use; throws std::runtime_error when no face is found.
  TextRenderer& Text();

 private:
  friend class ScreenElement;
  friend class Timer;
  bool GuardOk(const std::function<void()>& handler);
  void ReleaseCapture();
  void DeliverPointerUp(MouseButton button, int x, int y);
  void ForgetButtons();
  void DeliverMove(int x, int y);
  void UpdateDrag(int x, int y);
  void EndDrag(bool drop);
  bool SendDragOver(ScreenElement& target, ScreenElement& source, int x, int y, DragState state);
  ScreenElement* HitIn(const std::vector<ScreenElement*>& siblings, int x, int y) const;
  void QueueDialog(Dialog::Kind kind, const std::string& text);
  void LayOutDialog(Dialog& d);
  void DialogPointerDown(MouseButton button, int x, int y);
  void DialogPointerUp(MouseButton button, int x, int y);
  void ComposeRect(const Rect& r);
  void DrawLayer(const std::vector<ScreenElement*>& siblings, const Rect& clip);
  void DrawElement(const ScreenElement& e, const Rect& clip);
  void DrawDialog(const Dialog& d, const Rect& clip);

  int width_, height_;
  std::vector<std::unique_ptr<ScreenElement>> elements_;
  std::vector<ScreenElement*> topLevel_;  // elements without a parent, in order
  std::vector<std::unique_ptr<Timer>> timers_;
  std::deque<Dialog> dialogs_;
  std::vector<std::uint32_t> frame_;
  std::vector<Rect> dirty_;
  std::vector<Rect> lastDirty_;
  std::unique_ptr<TextRenderer> text_;

  ScreenElement* captured_ = nullptr;
  ScreenElement* pressed_ = nullptr;  // left press that may become a click
  bool pressIsDouble_ = false;
  ScreenElement* dragSource_ = nullptr;
  ScreenElement* dragTarget_ = nullptr;
  bool dragAccepted_ = false;
  int dragX_ = 0, dragY_ = 0;  // last position the drag was moved to
  unsigned heldButtons_ = 0;   // one bit per MouseButton
  bool busy_ = false;
  bool closed_ = false;
  bool closing_ = false;
  bool textFailureShown_ = false;
  bool dialogPressOnOk_ = false;
  int pointerX_ = -1, pointerY_ = -1;
  std::int64_t now_ = 0;
};

}  // namespace fw::ui
