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
                     End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
                     Insert = 45, Delete = 46, F1 = 112, F4 = 115, F10 = 121;
}

enum class CursorShape { Arrow, NoDrop, Busy };

class Timer {
 public:
  int intervalMs = 100;
  std::function<void()> OnTimer;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);  // switching on (re)starts the interval from now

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
  std::string text;
  Rect rect;      // where it is drawn, window coordinates
  Rect okButton;  // the OK button, window coordinates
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

  std::string caption;        // window caption
  std::string title = "Fernwick";  // application title: dialogs carry it
  std::uint32_t background = 0xF0F0F0;  // button-face colour under everything

  // Form-level handlers.
  std::function<void(int vkey)> OnKeyDown;  // every key-down, auto-repeats included
  std::function<void(int vkey)> OnKeyUp;
  std::function<void(int x, int y)> OnMouseWheelDown;  // one call per notch
  std::function<void(int x, int y)> OnMouseWheelUp;
  std::function<void()> OnClose;  // the window is closing

  // ---- Input, in window coordinates. `clicks` is 2 for the second press of a
  // double click (which reaches the press handler but makes no click).
  void PointerMove(int x, int y);
  void PointerDown(MouseButton button, int x, int y, int clicks = 1);
  void PointerUp(MouseButton button, int x, int y);
  void Wheel(int notches, int x, int y);  // > 0 up, < 0 down
  void KeyDown(int vkey);
  void KeyUp(int vkey);
  void CaptureLost();  // the platform took the pointer away: a drag ends without drop

  ScreenElement* Captured() const { return captured_; }
  bool Dragging() const { return dragSource_ != nullptr; }
  ScreenElement* DragSource() const { return dragSource_; }
  // The topmost shown, enabled element at a window point (panels pass to children).
  ScreenElement* HitTest(int x, int y) const;
  CursorShape Cursor() const;
  void SetBusy(bool busy);  // the busy pointer while a long folder read runs

  // ---- Close.
  void Close();  // runs OnClose once and marks the screen closed
  bool Closed() const { return closed_; }

  // ---- Timers, driven by the screen's clock.
  Timer& AddTimer(int intervalMs, bool enabled, std::function<void()> onTimer);
  std::int64_t Now() const { return now_; }
  // Moves the clock forward, firing every timer that falls due, in time order.
  void AdvanceTime(std::int64_t ms);
  // Milliseconds until the next enabled timer is due (-1 when none).
  std::int64_t MsUntilNextTimer() const;

  // ---- Errors and boxes.
  // Runs a handler; an exception that escapes it is shown in the error box.
  void Guard(const std::function<void()>& handler);
  // Error box: releases capture and ends a drag first; appends "." when the last
  // character's code is greater than that of ".".
  void ShowError(const std::string& message);
  void ShowMessage(const std::string& text);
  const Dialog* CurrentDialog() const { return dialogs_.empty() ? nullptr : &dialogs_.front(); }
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

  TextRenderer& Text();

 private:
  friend class ScreenElement;
  friend class Timer;
  void DeliverMove(int x, int y);
  void UpdateDrag(int x, int y);
  void EndDrag(bool drop, int x, int y);
  void DrawElement(const ScreenElement& e, const Rect& clip, int originX, int originY);
  void DrawDialog(const Dialog& d, const Rect& clip);

  int width_, height_;
  std::vector<std::unique_ptr<ScreenElement>> elements_;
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
  bool busy_ = false;
  bool closed_ = false;
  bool dialogPressOnOk_ = false;
  int pointerX_ = -1, pointerY_ = -1;
  std::int64_t now_ = 0;
};

}  // namespace fw::ui
