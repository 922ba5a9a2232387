// Small X11 queries and requests the command-line tools do not offer. Each
// opens its own connection to the display named by $DISPLAY, so the answers
// are current.
#pragma once

namespace fw::e2e {

// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW). False when the display cannot be reached.
bool SendCloseRequest(unsigned long window);

// True once the X server at `display` (":N") accepts a connection.
bool ServerAccepts(const char* display);

struct ScreenMode {
  int width = 0, height = 0;
  int refresh = 0;  // hertz, as RandR reports the current mode; 0 when unknown
};
// The first screen's current mode; all zero when the display cannot be reached.
ScreenMode CurrentScreenMode();

}  // namespace fw::e2e
