// The SDL host: opens the real window and runs the event loop for a Screen.
#pragma once

#include <functional>
#include <string>

#include "display.h"
#include "screen.h"

namespace fw::ui {

struct HostOptions {
  std::string caption;
  // Called once the window exists and before the loop starts (the form's show).
  std::function<void(Display&)> onShow;
  // Called when the window closes, before it is destroyed (the form's close).
  std::function<void(Display&)> onClose;
};

// Runs until the screen is closed (the rabbit, or the platform's close command).
// Returns the process exit status.
int RunSdlHost(Screen& screen, const HostOptions& options);

// A blocking message box for use before any window exists.
void ShowBlockingMessage(const std::string& title, const std::string& text);

}  // namespace fw::ui
