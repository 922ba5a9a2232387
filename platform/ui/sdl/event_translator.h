// SDL's input and window events as the Screen's pointer, wheel, key and close
// calls: one translation for every host (the desktop's and the browser's), so a
// key, a double click or a wheel notch means the same thing on both.
#pragma once

#include <SDL.h>

#include <functional>

#include "platform/ui/screen.h"

namespace fw::ui {

class EventTranslator {
 public:
  // What the host has to do after an event beyond what the Screen did.
  enum class After {
    Nothing,
    Present,   // show the window's picture again without a new frame
    Resized,   // the window's size changed: measure the output, then present
    NotInput,  // not an input or window event: the host's own (audio devices, tasks)
  };

  // Window coordinates to frame coordinates (identity unless the host scales).
  std::function<int(int)> frameX = [](int x) { return x; };
  std::function<int(int)> frameY = [](int y) { return y; };
  // The host's pointer capture on a left press and its release (none in a page).
  std::function<void(bool)> capture = [](bool) {};

  After Translate(Screen& screen, const SDL_Event& e);

  // The last pointer position, in frame coordinates.
  int PointerX() const { return pointerX_; }
  int PointerY() const { return pointerY_; }

 private:
  void Wheel(Screen& screen, const SDL_MouseWheelEvent& e);

  float wheelRest_ = 0;  // the part of a notch a precise wheel has turned so far
  int pointerX_ = 0, pointerY_ = 0;
};

}  // namespace fw::ui
