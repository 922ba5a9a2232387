#pragma once

namespace fw::e2e {

// Asks the window to close as a window manager's close button does, on the
// display named by $DISPLAY. False when the display or the window is not there.
bool SendCloseRequest(unsigned long window);

}  // namespace fw::e2e
