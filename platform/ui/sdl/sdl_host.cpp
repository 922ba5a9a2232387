#include "platform/ui/sdl/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if FW_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

#include "platform/quote/quote.h"
#include "platform/ui/font_lookup.h"
#include "platform/ui/sdl/frame_presenter.h"
#include "platform/ui/sdl/event_translator.h"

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

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && SDL_strcasecmp(driver, name) == 0;
}

class SdlDisplay final : public Display {
 public:
  explicit SdlDisplay(Presentation presentation) : presentation_(presentation) {}
  void Attach(SDL_Window* window) { window_ = window; }

  int ScreenWidth() override { return Desktop().w; }
  int ScreenHeight() override { return Desktop().h; }
  int RefreshRate() override { return Desktop().refresh_rate; }

  // A request for the desktop's own size leaves full screen, which puts the
  // desktop mode back. Any other size is looked for among the display's modes
  // at the given refresh rate (any rate for 0) and switched to. Where there is
  // no such mode, SDL cannot switch, or the display only pretends to (Wayland),
  // the window covers the whole output instead and the host scales the frame.
  // A plain window (--window) never switches; --scale always covers the output.
  void SetDisplayMode(int width, int height, int refresh) override {
    if (!window_) return;
    const SDL_DisplayMode desktop = Desktop();
    if (width == desktop.w && height == desktop.h) {
      if (fullscreen_) SDL_SetWindowFullscreen(window_, 0);
      fullscreen_ = false;
      return;
    }
    if (presentation_ == Presentation::Window) return;
    SDL_DisplayMode mode;
    if (presentation_ == Presentation::Automatic && !DriverIs("wayland") &&
        FindMode(width, height, refresh, &mode) && SDL_SetWindowDisplayMode(window_, &mode) == 0 &&
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0) {
      fullscreen_ = true;
      return;
    }
    CoverOutput();
  }

  // A full-screen window already fills its output; a plain window keeps the
  // place its window manager gave it and only takes the size.
  void PlaceWindow(int left, int top, int clientWidth, int clientHeight) override {
    if (!window_ || fullscreen_) return;
    if (presentation_ != Presentation::Window) SDL_SetWindowPosition(window_, left, top);
    SDL_SetWindowSize(window_, clientWidth, clientHeight);
  }

  bool Fullscreen() const { return fullscreen_; }

 private:
  // Full screen at the desktop's own mode. Without a window manager to act
  // on that request, the borderless window is first made as large as the
  // output itself.
  void CoverOutput() {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(DisplayIndex(), &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Even where full screen is refused the window covers the output, so a
    // later request to place it does not shrink it again.
    fullscreen_ = true;
  }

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

  Presentation presentation_;
  SDL_Window* window_ = nullptr;
  bool fullscreen_ = false;
};

// The screen's clock in SDL ticks. Events carry the low 32 bits of the tick
// they were queued at; they are read relative to the clock, so a wrap of the
// 32-bit count after 49 days does no harm.
struct LoopClock {
  Uint64 ticks;

  Uint64 FromStamp(Uint32 stamp) const {
    const auto ahead = static_cast<Sint32>(stamp - static_cast<Uint32>(ticks));
    return ahead > 0 ? ticks + static_cast<Uint64>(ahead) : ticks;
  }

  // Fires the timers due by `to` (once each, as a message queue holds one
  // tick at most) and leaves the screen's clock there. Even 0 ms fires a
  // timer that is due now.
  void Reach(Screen& screen, Uint64 to) {
    screen.AdvanceTime(static_cast<std::int64_t>(to > ticks ? to - ticks : 0), /*coalesce=*/true);
    ticks = std::max(ticks, to);
  }
};

// The video drivers to try, in order: the one named in SDL_VIDEODRIVER (a
// comma-separated list is tried in its order), otherwise every window system
// SDL has. Drawing off screen, where the program would run (and play) unseen,
// is used only when it is asked for by name.
std::vector<std::string> VideoDriversToTry() {
  std::vector<std::string> drivers;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) {
    std::string list = asked;
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      if (comma > start) drivers.push_back(list.substr(start, comma - start));
      start = comma + 1;
    }
    return drivers;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!name || SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
        SDL_strcasecmp(name, "evdev") == 0)
      continue;
    drivers.emplace_back(name);
  }
  return drivers;
}

#if FW_HAVE_WAYLAND_CLIENT
// SDL 2.26 starts its Wayland driver only on a compositor that offers a seat
// (a keyboard and pointer); on one without (a headless compositor) it writes
// through a null pointer. Ask the compositor first.
std::string WaylandProblem() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return "no Wayland display";
  bool seat = false;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
        if (std::string(interface) == "wl_seat") *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, std::uint32_t) {},
  };
  wl_registry* registry = wl_display_get_registry(display);
  const bool answered = registry && wl_registry_add_listener(registry, &listener, &seat) == 0 &&
                        wl_display_roundtrip(display) >= 0;
  if (registry) wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return "the Wayland display does not answer";
  return seat ? "" : "the Wayland compositor offers no seat (keyboard or pointer)";
}
#endif

// Why a driver cannot be used, found out before SDL tries it; empty when SDL may.
std::string DriverProblem(const std::string& driver) {
#if FW_HAVE_WAYLAND_CLIENT
  if (SDL_strcasecmp(driver.c_str(), "wayland") == 0) return WaylandProblem();
#endif
  (void)driver;
  return {};
}

}  // namespace

struct SdlHost::Impl {
  explicit Impl(Presentation presentation) : display(presentation) {}

  // fontconfig's set-up runs beside the display's: the first text needs it, and
  // on two cores the two overlap. Joined when the host goes.
  std::jthread facesReady{[] { detail::PrepareFaces(); }};

  SdlDisplay display;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<FramePresenter> presenter;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* noDrop = nullptr;
  SDL_Cursor* busy = nullptr;
  CursorShape shownCursor = CursorShape::Arrow;
  EventTranslator translator;
  // Tasks other threads hand to the loop (SdlHost::Post), and the event that wakes it.
  Uint32 postedEvent = 0;
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;

  ~Impl() { DestroyWindow(); }

  void DestroyWindow() {
    for (SDL_Cursor** c : {&arrow, &noDrop, &busy}) {
      if (*c) SDL_FreeCursor(*c);
      *c = nullptr;
    }
    presenter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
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

  void FollowCursor(const Screen& screen) {
    const CursorShape shape = screen.Cursor();
    if (shape == shownCursor) return;
    SDL_Cursor* cursor = shape == CursorShape::Busy     ? busy
                         : shape == CursorShape::NoDrop ? noDrop
                                                        : arrow;
    if (cursor) SDL_SetCursor(cursor);
    shownCursor = shape;
  }

  // Returns true when the window needs presenting again without a new frame.
  bool Translate(Screen& screen, const SDL_Event& e, SdlHost& host) {
    switch (translator.Translate(screen, e)) {
      case EventTranslator::After::Nothing:
        return false;
      case EventTranslator::After::Present:
        return true;
      case EventTranslator::After::Resized:
        // Map the events after this one by the new size at once.
        presenter->Measure(screen);
        return true;
      case EventTranslator::After::NotInput:
        break;
    }
    switch (e.type) {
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
        presenter.reset();
        presenter = std::make_unique<FramePresenter>(window, renderer, screen);
        return true;
      default:
        if (e.type == postedEvent && postedEvent != 0) RunPosted();
        break;
    }
    return false;
  }

  void RunPosted() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(postedMutex);
      tasks.swap(posted);
    }
    for (const auto& task : tasks) task();
  }
};

SdlHost::SdlHost(const std::string& caption, Presentation presentation)
    : impl_(std::make_unique<Impl>(presentation)) {
  // Keep the window up when another window takes the focus (a message box of
  // the system, a second screen): the program has no minimised state.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Put the window's pixels straight to the window system instead of through
  // an OpenGL texture: no GL driver is loaded for a picture the CPU draws anyway.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  const std::uint32_t flags =
      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI |
      (presentation == Presentation::Window ? 0u
                                            : static_cast<std::uint32_t>(SDL_WINDOW_BORDERLESS));
  std::string tried;
  for (const std::string& driver : VideoDriversToTry()) {
    std::string problem = DriverProblem(driver);
    if (problem.empty()) {
      // Only video here: the audio library opens audio itself, so a machine
      // without a sound card still gets its window.
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        problem = SDL_GetError();
      } else {
        impl_->window = SDL_CreateWindow(caption.c_str(), 0, 0, kWindowWidth, kWindowHeight, flags);
        if (impl_->window) break;
        problem = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
      }
    }
    tried += (tried.empty() ? "" : "; ") + driver + ": " + (problem.empty() ? "failed" : problem);
  }
  if (!impl_->window) {
    throw std::runtime_error("Cannot open the display (tried " +
                             (tried.empty() ? std::string("no video driver") : tried) + ")");
  }
  impl_->display.Attach(impl_->window);
  const Uint32 posted = SDL_RegisterEvents(1);
  impl_->postedEvent = posted == static_cast<Uint32>(-1) ? 0 : posted;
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
  im.presenter = std::make_unique<FramePresenter>(im.window, im.renderer, screen);
  // The presenter is made anew when the renderer is reset: ask whichever is current.
  im.translator.frameX = [&im](int x) { return im.presenter->FrameX(x); };
  im.translator.frameY = [&im](int y) { return im.presenter->FrameY(y); };
  im.translator.capture = [](bool on) { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); };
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
  im.presenter->Upload(screen, Rect{0, 0, screen.Width(), screen.Height()});
  bool present = true;
  LoopClock clock{SDL_GetTicks64()};
  std::vector<SDL_Event> batch;

  while (!screen.Closed()) {
    if (screen.NeedsCompose()) {
      screen.Compose();
      for (const Rect& r : screen.LastDirty()) im.presenter->Upload(screen, r);
      present = present || !screen.LastDirty().empty();
    }
    if (present) {
      im.presenter->Present(screen);
      present = false;
      if (OnFramePresented) OnFramePresented();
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
      const SDL_Event& e = batch[i];
      // As in a message queue, the clock stands at the event's time when it is
      // handled, and the timers due before it have fired: a timer switched on
      // by a press then runs its full interval from the press.
      clock.Reach(screen, clock.FromStamp(e.common.timestamp));
      if (screen.Closed()) break;
      if (e.type == SDL_MOUSEMOTION) {
        SDL_Event peeked;
        const SDL_Event* next =
            i + 1 < batch.size() ? &batch[i + 1]
            : SDL_PeepEvents(&peeked, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1
                ? &peeked
                : nullptr;
        // Of several moves in a row only the last matters.
        if (next && next->type == SDL_MOUSEMOTION) continue;
        // SDL reports a pointer leaving the window as a move to the nearest
        // edge pixel first. The pointer is not over that pixel, so nothing
        // there may see a move: a lit button stays lit when the pointer
        // leaves, as it does where windows get no move once the pointer is out.
        if (next && next->type == SDL_WINDOWEVENT && next->window.event == SDL_WINDOWEVENT_LEAVE &&
            !screen.Captured())
          continue;
      }
      present = im.Translate(screen, e, *this) || present;
    }
    if (screen.Closed()) break;

    // Even 0 ms: a timer that is due now fires without another turn.
    clock.Reach(screen, std::max(clock.ticks, SDL_GetTicks64()));
  }

  SDL_CaptureMouse(SDL_FALSE);
  screen.OnCursorChanged = nullptr;  // it points into this host
  im.DestroyWindow();
  return 0;
}

void SdlHost::Post(std::function<void()> task) {
  Impl& im = *impl_;
  if (im.postedEvent == 0) return;
  {
    std::lock_guard lock(im.postedMutex);
    im.posted.push_back(std::move(task));
  }
  // One event wakes the loop; it runs every task queued by then.
  SDL_Event event{};
  event.type = im.postedEvent;
  SDL_PushEvent(&event);
}

void SetApplicationIdentity(const std::string& appId, const std::string& name) {
  // SDL 2.26 reads the window class and app ID from these variables only, when its
  // video starts; without them both are the executable's file name.
  setenv("SDL_VIDEO_X11_WMCLASS", appId.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", appId.c_str(), 0);
  SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, name.c_str());
}

void ShowBlockingMessage(const std::string& title, const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) !=
      0) {
    // No display to show it on: the terminal is the only place left.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), quote::ForTerminal(text).c_str());
  }
}

}  // namespace fw::ui
