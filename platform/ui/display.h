// The display the window lives on: its mode, and where the window stands.
// The SDL host implements it; tests use a recording fake.
#pragma once

namespace fw::ui {

class Display {
 public:
  virtual ~Display() = default;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual int RefreshRate() = 0;  // 0 when it cannot be read
  // A mode the hardware cannot take is ignored.
  virtual void SetDisplayMode(int width, int height, int refresh) = 0;
  virtual void PlaceWindow(int left, int top, int clientWidth, int clientHeight) = 0;
};

}  // namespace fw::ui
