// The SDL host: the real window, its display mode and the event loop for a Screen.
//
// Order of use: construct (creates the window hidden, borderless, at 0,0), build
// the form against display(), then Run(). Run shows the window, calls onShow once,
// and loops until the screen is closed (the form's close handler runs inside
// Screen::Close, while the window still exists), then destroys the window.
//
// The constructor tries each window system SDL has (X11, Wayland, ...) and
// throws std::runtime_error, naming each one tried and why it failed, when
// none opens a window. The host is the last user of SDL: its destructor calls
// SDL_Quit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/display.h"
#include "platform/ui/screen.h"

namespace fw::ui {

// How the 1024x768 frame reaches the screen. Where the display does not end
// up at 1024x768, the frame is scaled to the output with its aspect kept,
// centred on black bars, and pointer positions are mapped back into it.
enum class Presentation {
  Automatic,  // switch the display to 1024x768; where that does not happen, scale
  Window,     // a plain movable 1024x768 window: no mode switch, no scaling
  Scale,      // cover the output scaled even where a mode switch would work
};

class SdlHost {
 public:
  explicit SdlHost(const std::string& caption, Presentation presentation = Presentation::Automatic);
  ~SdlHost();
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  Display& display();
  void SetIcon(const Picture& icon);
  // Returns the process exit status.
  int Run(Screen& screen, const std::function<void()>& onShow);

  // Runs task on the loop's thread inside Run, waking its wait. Safe from any thread;
  // tasks posted after Run has ended never run.
  void Post(std::function<void()> task);
  // Called inside Run after each frame is presented.
  std::function<void()> OnFramePresented;

  // Called inside Run when an output audio device goes away, with its
  // SDL_AudioDeviceID. The application connects the audio library here.
  std::function<void(std::uint32_t deviceId)> OnAudioDeviceRemoved;
  // Called inside Run when an output audio device appears, with SDL's device index.
  std::function<void(std::uint32_t deviceIndex)> OnAudioDeviceAdded;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Names the program for the desktop; call it before the host is made. The window's
// X11 class and Wayland app ID become appId, which ties the window to the desktop entry
// of that name, and the sound server lists the audio under name. What the user has set
// in SDL's own environment variables wins.
void SetApplicationIdentity(const std::string& appId, const std::string& name);

// A blocking message box for use before any window is shown.
void ShowBlockingMessage(const std::string& title, const std::string& text);

}  // namespace fw::ui
