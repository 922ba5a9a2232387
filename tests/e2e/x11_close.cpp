// Sends the window manager's close request (WM_DELETE_WINDOW) to a window,
// which is what the close button of any window manager does. xdotool has no
// command for it: its windowclose destroys the window behind the program's back.
// Kept apart so Xlib's macros stay out of the tests.
#include "tests/e2e/x11_close.h"

#include <X11/Xlib.h>

namespace fw::e2e {
namespace {

// Xlib's default handler ends the process on any error; a window that is
// already gone must only make the request fail.
int IgnoreError(::Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

bool SendCloseRequest(unsigned long window) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const auto previous = XSetErrorHandler(IgnoreError);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  XSetErrorHandler(previous);
  return sent != 0;
}

}  // namespace fw::e2e
