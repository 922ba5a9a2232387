// The SDL host: the real window, its display mode and the event loop for a Screen.
//
// Order of use: construct (creates the window hidden, borderless, at 0,0), build
// the form against display(), then Run(). Run shows the window, calls onShow once,
// and loops until the screen is closed (the form's close handler runs inside
// Screen::Close, while the window still exists), then destroys the window.
//
// The constructor throws std::runtime_error when there is no display to open a
// window on. The host is the last user of SDL: its destructor calls SDL_Quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/display.h"
#include "platform/ui/screen.h"

namespace fw::ui {

class SdlHost {
 public:
  explicit SdlHost(const std::string& caption);
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  Display& display();
  void SetIcon(const Picture& icon);
  // Returns the process exit status.
  int Run(Screen& screen, const std::function<void()>& onShow);

  // Called inside Run when an output audio device goes away, with its
  // SDL_AudioDeviceID. The application connects the audio library here.
  std::function<void(std::uint32_t deviceId)> OnAudioDeviceRemoved;
  // Called inside Run when an output audio device appears, with SDL's device index.
  std::function<void(std::uint32_t deviceIndex)> OnAudioDeviceAdded;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A blocking message box for use before any window is shown.
void ShowBlockingMessage(const std::string& title, const std::string& text);

}  // namespace fw::ui
