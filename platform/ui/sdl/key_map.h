// Keyboard translation: an SDL key event becomes the Windows virtual-key code
// that the form's key handlers expect. Kept free of SDL headers so its tests can
// name keys the way SDL does without including SDL.
#pragma once

#include <cstdint>
#include <string>

namespace fw::ui {

// The virtual-key code for a key press or release, 0 when the key has none.
// Letters and digits follow the keyboard layout (the key's SDL keycode), every
// other key its position (the SDL scancode). With Num Lock off the keypad acts as
// the navigation block, as it does on Windows.
int VirtualKeyFor(std::int32_t sdlKeycode, int sdlScancode, bool numLock);

// The keycode and scancode SDL reports for a key given by SDL's name for it
// ("PageUp", "Keypad 5", "Left Alt", "a"); both 0 for an unknown name.
struct SdlKey {
  std::int32_t keycode = 0;
  int scancode = 0;
};
SdlKey SdlKeyNamed(const std::string& name);

}  // namespace fw::ui
