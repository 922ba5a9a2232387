// Kept apart so Xlib's macros stay out of the tests.
#include "tests/e2e/x11_tools.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace fw::e2e {
namespace {

// Xlib's default handler ends the process on any error; a window that is
// already gone must only make the request fail.
int IgnoreError(::Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

// xdotool has no command for this: its windowclose destroys the window behind
// the program's back.
bool ServerAccepts(const char* name) {
  ::Display* display = XOpenDisplay(name);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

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

ScreenMode CurrentScreenMode() {
  ScreenMode mode;
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return mode;
  const int screen = DefaultScreen(display);
  mode.width = DisplayWidth(display, screen);
  mode.height = DisplayHeight(display, screen);
  if (XRRScreenConfiguration* config = XRRGetScreenInfo(display, RootWindow(display, screen))) {
    mode.refresh = XRRConfigCurrentRate(config);
    XRRFreeScreenConfigInfo(config);
  }
  XCloseDisplay(display);
  return mode;
}

}  // namespace fw::e2e
