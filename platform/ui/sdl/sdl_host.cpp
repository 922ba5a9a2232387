#include "platform/ui/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/ui/sdl/key_map.h"

namespace fw::ui {
namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;

std::runtime_error SdlError(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

// The no-drop pointer: a black circle with a slash and a white rim, hot spot in
// the middle. Drawn with 4x4 samples per pixel so its edges are smooth.
SDL_Cursor* CreateNoDropCursor() {
  constexpr int kSize = 32;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  constexpr float kCentre = 16.0f, kRadius = 10.0f, kHalfStroke = 1.5f, kRim = 1.0f;
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * surface->pitch);
    for (int x = 0; x < kSize; ++x) {
      int ink = 0, rim = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const float px = x + (sx + 0.5f) / 4 - kCentre;
          const float py = y + (sy + 0.5f) / 4 - kCentre;
          const float r = std::sqrt(px * px + py * py);
          const float ring = std::fabs(r - kRadius) - kHalfStroke;
          // The slash runs from top left to bottom right inside the circle.
          const float slash =
              std::max(std::fabs(px - py) / std::sqrt(2.0f) - kHalfStroke, r - kRadius);
          const float d = std::min(ring, slash);
          if (d < 0) {
            ++ink;
          } else if (d < kRim) {
            ++rim;
          }
        }
      }
      const int covered = ink + rim;
      const std::uint32_t alpha = covered * 255 / 16;
      const std::uint32_t grey = covered ? rim * 255 / covered : 0;
      row[x] = alpha << 24 | grey << 16 | grey << 8 | grey;
    }
  }
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, 16, 16);
  SDL_FreeSurface(surface);
  return cursor;
}

class SdlDisplay final : public Display {
 public:
  void Attach(SDL_Window* window) { window_ = window; }

  int ScreenWidth() override { return Desktop().w; }
  int ScreenHeight() override { return Desktop().h; }
  int RefreshRate() override { return Desktop().refresh_rate; }

  // A request for the desktop's own size leaves full screen, which puts the
  // desktop mode back. Any other size is looked for among the display's modes
  // at the given refresh rate (any rate for 0); when there is none, or SDL
  // cannot switch to it, the request is ignored and the window stays a
  // borderless window.
  void SetDisplayMode(int width, int height, int refresh) override {
    if (!window_) return;
    const SDL_DisplayMode desktop = Desktop();
    if (width == desktop.w && height == desktop.h) {
      if (fullscreen_) SDL_SetWindowFullscreen(window_, 0);
      fullscreen_ = false;
      return;
    }
    SDL_DisplayMode mode;
    if (!FindMode(width, height, refresh, &mode)) return;
    if (SDL_SetWindowDisplayMode(window_, &mode) == 0 &&
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
      fullscreen_ = true;
    } else {
      SDL_SetWindowFullscreen(window_, 0);
      fullscreen_ = false;
    }
  }

  void PlaceWindow(int left, int top, int clientWidth, int clientHeight) override {
    if (!window_ || fullscreen_) return;  // a full-screen window already fills the mode
    SDL_SetWindowPosition(window_, left, top);
    SDL_SetWindowSize(window_, clientWidth, clientHeight);
  }

  bool Fullscreen() const { return fullscreen_; }

 private:
  int DisplayIndex() const {
    const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    return index < 0 ? 0 : index;
  }

  SDL_DisplayMode Desktop() const {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) mode = SDL_DisplayMode{};
    return mode;
  }

  bool FindMode(int width, int height, int refresh, SDL_DisplayMode* found) const {
    const int display = DisplayIndex();
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
      if (mode.w == width && mode.h == height && (refresh == 0 || mode.refresh_rate == refresh)) {
        *found = mode;
        return true;
      }
    }
    return false;
  }

  SDL_Window* window_ = nullptr;
  bool fullscreen_ = false;
};

MouseButton ToButton(Uint8 sdlButton, bool* known) {
  *known = true;
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return MouseButton::Left;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    default:
      *known = false;
      return MouseButton::Left;
  }
}

}  // namespace

struct SdlHost::Impl {
  SdlDisplay display;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* noDrop = nullptr;
  SDL_Cursor* busy = nullptr;
  CursorShape shownCursor = CursorShape::Arrow;
  float wheelRest = 0;  // the part of a notch a precise wheel has turned so far
  int pointerX = 0, pointerY = 0;

  ~Impl() { DestroyWindow(); }

  void DestroyWindow() {
    for (SDL_Cursor** c : {&arrow, &noDrop, &busy}) {
      if (*c) SDL_FreeCursor(*c);
      *c = nullptr;
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    display.Attach(nullptr);
  }

  void CreateRenderer() {
    // The frame is drawn by the CPU and changes in small rectangles, so the
    // software renderer is all it needs, and it works alike on a desktop, in
    // Xvfb and with no GPU driver. SDL_RENDER_DRIVER still picks another one.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) throw SdlError("Cannot draw into the window");
  }

  void CreateTexture(int width, int height) {
    if (texture) SDL_DestroyTexture(texture);
    // RGB888 is 0x00RRGGBB in a 32-bit word, the frame's own layout.
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (!texture) throw SdlError("Cannot create the window's picture");
  }

  void Upload(const Screen& screen, const Rect& rect) {
    const Rect r = rect.Intersect(Rect{0, 0, screen.Width(), screen.Height()});
    if (r.Empty()) return;
    const SDL_Rect area{r.left, r.top, r.width, r.height};
    const std::uint32_t* first = screen.Frame().data() + r.top * screen.Width() + r.left;
    SDL_UpdateTexture(texture, &area, first, screen.Width() * 4);
  }

  void Present(const Screen& screen) {
    const SDL_Rect whole{0, 0, screen.Width(), screen.Height()};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, &whole, &whole);
    SDL_RenderPresent(renderer);
  }

  void FollowCursor(const Screen& screen) {
    const CursorShape shape = screen.Cursor();
    if (shape == shownCursor) return;
    SDL_Cursor* cursor = shape == CursorShape::Busy     ? busy
                         : shape == CursorShape::NoDrop ? noDrop
                                                        : arrow;
    if (cursor) SDL_SetCursor(cursor);
    shownCursor = shape;
  }

  void Wheel(Screen& screen, const SDL_MouseWheelEvent& e) {
    float turned = e.preciseY != 0 ? e.preciseY : static_cast<float>(e.y);
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) turned = -turned;
    wheelRest += turned;
    const int notches = static_cast<int>(wheelRest);  // whole notches, toward zero
    wheelRest -= notches;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    const int x = e.mouseX, y = e.mouseY;
#else
    const int x = pointerX, y = pointerY;
#endif
    for (int i = 0; i < std::abs(notches); ++i) screen.Wheel(notches > 0 ? 1 : -1, x, y);
  }

  // Returns true when the window needs presenting again without a new frame.
  bool Translate(Screen& screen, const SDL_Event& e, SdlHost& host) {
    bool known = false;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        pointerX = e.motion.x;
        pointerY = e.motion.y;
        screen.PointerMove(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN: {
        const MouseButton button = ToButton(e.button.button, &known);
        if (!known) break;
        if (button == MouseButton::Left) SDL_CaptureMouse(SDL_TRUE);
        // Every second press of a run of quick presses is the system's
        // double click, as on Windows: a third press is a plain one again.
        const int clicks = (e.button.clicks >= 2 && e.button.clicks % 2 == 0) ? 2 : 1;
        screen.PointerDown(button, e.button.x, e.button.y, clicks);
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        const MouseButton button = ToButton(e.button.button, &known);
        if (!known) break;
        if (button == MouseButton::Left) SDL_CaptureMouse(SDL_FALSE);
        screen.PointerUp(button, e.button.x, e.button.y);
        break;
      }
      case SDL_MOUSEWHEEL:
        Wheel(screen, e.wheel);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int vk = VirtualKeyFor(e.key.keysym.sym, e.key.keysym.scancode,
                                     (e.key.keysym.mod & KMOD_NUM) != 0);
        if (vk == 0) break;
        if (e.type == SDL_KEYDOWN) {
          screen.KeyDown(vk);
        } else {
          screen.KeyUp(vk);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Another window took the input: a press or drag under way loses
            // its capture and ends without a drop.
            if (screen.Captured() || screen.Dragging()) {
              screen.OnCursorChanged = nullptr;
              SDL_CaptureMouse(SDL_FALSE);
              screen.CaptureLost();
            }
            break;
          case SDL_WINDOWEVENT_CLOSE:
            if (!screen.Closed()) screen.Close();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            return true;
          default:
            break;
        }
        break;
      case SDL_QUIT:
        if (!screen.Closed()) screen.Close();
        break;
      case SDL_AUDIODEVICEREMOVED:
        if (!e.adevice.iscapture && host.OnAudioDeviceRemoved)
          host.OnAudioDeviceRemoved(e.adevice.which);
        break;
      case SDL_AUDIODEVICEADDED:
        if (!e.adevice.iscapture && host.OnAudioDeviceAdded)
          host.OnAudioDeviceAdded(e.adevice.which);
        break;
      case SDL_RENDER_TARGETS_RESET:
        return true;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone: make the window's picture anew and fill it whole.
        CreateTexture(screen.Width(), screen.Height());
        Upload(screen, Rect{0, 0, screen.Width(), screen.Height()});
        return true;
      default:
        break;
    }
    return false;
  }
};

SdlHost::SdlHost(const std::string& caption) : impl_(std::make_unique<Impl>()) {
  // Keep the window up when another window takes the focus (a message box of
  // the system, a second screen): the program has no minimised state.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Put the window's pixels straight to the X server instead of through an
  // OpenGL texture: no GL driver is loaded for a picture the CPU draws anyway.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only video here: the audio library opens audio itself, so a machine
  // without a sound card still gets its window.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlError("Cannot open the display");
  // With no window system SDL falls back to drawing off screen, where the
  // program would run (and play) unseen: refuse unless that was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver &&
      (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0) &&
      !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("Cannot open the display: no X11 or Wayland display is set");
  }
  impl_->window = SDL_CreateWindow(caption.c_str(), 0, 0, kWindowWidth, kWindowHeight,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!impl_->window) {
    const std::runtime_error error = SdlError("Cannot open the window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw error;
  }
  impl_->display.Attach(impl_->window);
  // No element takes text input; keep the input method out of the key path.
  SDL_StopTextInput();
}

SdlHost::~SdlHost() {
  impl_->DestroyWindow();
  // The host is the last user of SDL (the audio library is shut down when the
  // window closes): SDL_Quit also ends SDL's session-bus connection.
  SDL_Quit();
}

Display& SdlHost::display() {
  return impl_->display;
}

void SdlHost::SetIcon(const Picture& icon) {
  if (!impl_->window || icon.Empty()) return;
  // The picture's words are 0xAARRGGBB, which is ARGB8888 in memory.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.pixels.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(impl_->window, surface);
  SDL_FreeSurface(surface);
}

int SdlHost::Run(Screen& screen, const std::function<void()>& onShow) {
  Impl& im = *impl_;
  if (!im.window) return 1;
  im.CreateRenderer();
  im.CreateTexture(screen.Width(), screen.Height());
  im.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  im.busy = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  im.noDrop = CreateNoDropCursor();
  if (im.arrow) SDL_SetCursor(im.arrow);
  im.shownCursor = CursorShape::Arrow;
  // The busy pointer must show while a long handler runs, not after it.
  screen.OnCursorChanged = [&im, &screen](CursorShape) { im.FollowCursor(screen); };

  SDL_ShowWindow(im.window);
  if (onShow) onShow();

  // The first frame goes up whole; after that only what the screen redrew.
  screen.Compose();
  im.Upload(screen, Rect{0, 0, screen.Width(), screen.Height()});
  bool present = true;
  Uint64 clock = SDL_GetTicks64();
  std::vector<SDL_Event> batch;

  while (!screen.Closed()) {
    if (screen.NeedsCompose()) {
      screen.Compose();
      for (const Rect& r : screen.LastDirty()) im.Upload(screen, r);
      present = present || !screen.LastDirty().empty();
    }
    if (present) {
      im.Present(screen);
      present = false;
    }
    im.FollowCursor(screen);

    // Sleep until the next event or the next timer; with neither, block.
    const std::int64_t untilTimer = screen.MsUntilNextTimer();
    SDL_Event event;
    int got;
    if (untilTimer < 0) {
      got = SDL_WaitEvent(&event);
    } else if (untilTimer == 0) {
      got = SDL_PollEvent(&event);
    } else {
      got = SDL_WaitEventTimeout(&event,
                                 static_cast<int>(std::min<std::int64_t>(untilTimer, 1 << 30)));
    }

    batch.clear();
    if (got) {
      batch.push_back(event);
      while (batch.size() < 256 && SDL_PollEvent(&event)) batch.push_back(event);
    }
    for (std::size_t i = 0; i < batch.size() && !screen.Closed(); ++i) {
      // Of several moves in a row only the last matters.
      if (batch[i].type == SDL_MOUSEMOTION && i + 1 < batch.size() &&
          batch[i + 1].type == SDL_MOUSEMOTION)
        continue;
      present = im.Translate(screen, batch[i], *this) || present;
    }
    if (screen.Closed()) break;

    // Even 0 ms: a timer that is due now fires without another turn.
    const Uint64 now = SDL_GetTicks64();
    screen.AdvanceTime(static_cast<std::int64_t>(now - clock), /*coalesce=*/true);
    clock = now;
  }

  SDL_CaptureMouse(SDL_FALSE);
  im.DestroyWindow();
  return 0;
}

void ShowBlockingMessage(const std::string& title, const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) !=
      0) {
    // No display to show it on: the terminal is the only place left.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
}

}  // namespace fw::ui
