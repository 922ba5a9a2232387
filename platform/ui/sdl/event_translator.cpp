/*
 * Turns SDL events into calls on Screen's input entry points, passing pointer positions through
 * frameX and frameY first. Translate picks the call by event type and hands wheel events to Wheel,
 * which carries the unspent part of a notch in wheelRest_ from one event to the next. The returned
 * After value tells the caller what is left to do: Nothing also covers input that was dropped, and
 * NotInput marks event types with no case here.
 */
#include "platform/ui/sdl/event_translator.h"

#include <cstdlib>

#include "platform/ui/sdl/key_map.h"

namespace fw::ui {
namespace {

// Leaves *button untouched when it returns false, as for the extra side buttons, whose events the
// callers then drop.
bool ToButton(Uint8 sdlButton, MouseButton* button) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      *button = MouseButton::Left;
      return true;
    case SDL_BUTTON_RIGHT:
      *button = MouseButton::Right;
      return true;
    case SDL_BUTTON_MIDDLE:
      *button = MouseButton::Middle;
      return true;
    default:
      return false;
  }
}

}  // namespace

void EventTranslator::Wheel(Screen& screen, const SDL_MouseWheelEvent& e) {
  float turned = e.preciseY != 0 ? e.preciseY : static_cast<float>(e.y);
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) turned = -turned;
  // Three turns of 0.4 add up to 0.4, 0.8 and 1.2: the third gives one notch and leaves about 0.2.
  wheelRest_ += turned;
  const int notches = static_cast<int>(wheelRest_);  // whole notches, toward zero
  wheelRest_ -= notches;
#if SDL_VERSION_ATLEAST(2, 26, 0)
  const int x = frameX(e.mouseX), y = frameY(e.mouseY);
#else
  // Before SDL 2.26 a wheel event carries no pointer position, so the last motion's stands in.
  const int x = pointerX_, y = pointerY_;
#endif
  // Once a handler opens a box, the remaining calls scroll nothing.
  for (int i = 0; i < std::abs(notches); ++i) screen.Wheel(notches > 0 ? 1 : -1, x, y);
}

EventTranslator::After EventTranslator::Translate(Screen& screen, const SDL_Event& e) {
  MouseButton button = MouseButton::Left;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      pointerX_ = frameX(e.motion.x);
      pointerY_ = frameY(e.motion.y);
      screen.PointerMove(pointerX_, pointerY_);
      return After::Nothing;
    case SDL_MOUSEBUTTONDOWN: {
      if (!ToButton(e.button.button, &button)) return After::Nothing;
      if (button == MouseButton::Left) capture(true);
      // Every second press of a run of quick presses is the system's double
      // click, as on Windows: a third press is a plain one again.
      const int clicks = (e.button.clicks >= 2 && e.button.clicks % 2 == 0) ? 2 : 1;
      screen.PointerDown(button, frameX(e.button.x), frameY(e.button.y), clicks);
      return After::Nothing;
    }
    case SDL_MOUSEBUTTONUP:
      if (!ToButton(e.button.button, &button)) return After::Nothing;
      if (button == MouseButton::Left) capture(false);
      screen.PointerUp(button, frameX(e.button.x), frameY(e.button.y));
      return After::Nothing;
    case SDL_MOUSEWHEEL:
      Wheel(screen, e.wheel);
      return After::Nothing;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int vk = VirtualKeyFor(e.key.keysym.sym, e.key.keysym.scancode,
                                   (e.key.keysym.mod & KMOD_NUM) != 0);
      // 0 means the key has no virtual-key code.
      if (vk == 0) return After::Nothing;
      if (e.type == SDL_KEYDOWN) {
        screen.KeyDown(vk);
      } else {
        screen.KeyUp(vk);
      }
      return After::Nothing;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // ButtonHeld matters for a right or middle press, which captures no element but still has
        // its held bit to clear.
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Another window took the input: a press or drag under way loses
          // its capture and ends without a drop.
          if (screen.Captured() || screen.Dragging() || screen.ButtonHeld()) {
            capture(false);
            screen.CaptureLost();
          }
          return After::Nothing;
        case SDL_WINDOWEVENT_CLOSE:
          if (!screen.Closed()) screen.Close();
          return After::Nothing;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          return After::Present;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          return After::Resized;
        default:
          return After::Nothing;
      }
    // SDL also sends this after the last window's close request, so one close can arrive twice.
    case SDL_QUIT:
      if (!screen.Closed()) screen.Close();
      return After::Nothing;
    default:
      return After::NotInput;
  }
}

}  // namespace fw::ui
