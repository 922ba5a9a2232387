// The SDL host in the browser: the same interface as sdl_host.cpp, on SDL's
// Emscripten back end. The page owns the window: the canvas is always the
// 1024x768 frame and the page scales it to the browser window (aspect kept,
// whole factors repeating pixels), and SDL maps the pointer back into the frame.
// The loop is handed to the browser: one turn per animation frame, never
// blocking, since the page only draws and takes input between turns.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/breath/breath.h"
#include "platform/ui/sdl/frame_presenter.h"
#include "platform/ui/sdl/event_translator.h"
#include "platform/ui/sdl/sdl_host.h"
#include "platform/ui/sdl/warm_up_web.h"

namespace fw::ui {
namespace {

constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr int kWarmUpTurn = 3;

bool AudioRunning() {
  return EM_ASM_INT({
    const c = Module.SDL2 && Module.SDL2.audioContext;
    return c && c.state === 'running' ? 1 : 0;
  }) != 0;
}

// The page is the display: it never changes mode, and the window is the frame.
class PageDisplay final : public Display {
 public:
  int ScreenWidth() override { return kWindowWidth; }
  int ScreenHeight() override { return kWindowHeight; }
  int RefreshRate() override { return 60; }
  void SetDisplayMode(int, int, int) override {}
  void PlaceWindow(int, int, int, int) override {}
};

// The screen the loop runs, for the page's test hooks below.
Screen* running = nullptr;

}  // namespace

struct SdlHost::Impl {
  PageDisplay display;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<FramePresenter> presenter;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* noDrop = nullptr;
  SDL_Cursor* busy = nullptr;
  CursorShape shownCursor = CursorShape::Arrow;
  // SDL maps the pointer into the canvas's own 1024x768, and a page has no capture.
  EventTranslator translator;
  Screen* screen = nullptr;
  Uint64 ticks = 0;  // the screen's clock in SDL ticks
  bool present = true;
  int turns = 0;  // since the first frame, up to the warm-up's
  SdlHost* owner = nullptr;
  std::vector<std::function<void()>> posted;  // run at the start of the next turn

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
  }

  void FollowCursor() {
    const CursorShape shape = screen->Cursor();
    if (shape == shownCursor) return;
    SDL_Cursor* cursor = shape == CursorShape::Busy     ? busy
                         : shape == CursorShape::NoDrop ? noDrop
                                                        : arrow;
    if (cursor) SDL_SetCursor(cursor);
    shownCursor = shape;
  }

  void Reach(Uint64 to) {
    screen->AdvanceTime(static_cast<std::int64_t>(to > ticks ? to - ticks : 0), /*coalesce=*/true);
    ticks = std::max(ticks, to);
  }

  void Translate(const SDL_Event& e) {
    const EventTranslator::After after = translator.Translate(*screen, e);
    if (after == EventTranslator::After::Present || after == EventTranslator::After::Resized)
      present = true;
  }

  // One turn: the events queued since the last one, each at its own time after
  // the timers due before it, then the timers due now, then the new frame.
  void Turn() {
    breath::TurnBegun();
    Screen& s = *screen;
    // The page has one thread: a posted task waits only for the next turn.
    std::vector<std::function<void()>> tasks;
    tasks.swap(posted);
    for (auto& task : tasks)
      if (!s.Closed()) task();
    SDL_Event e;
    std::vector<SDL_Event> batch;
    while (batch.size() < 256 && SDL_PollEvent(&e)) batch.push_back(e);
    for (std::size_t i = 0; i < batch.size() && !s.Closed(); ++i) {
      const SDL_Event& ev = batch[i];
      const auto ahead = static_cast<Sint32>(ev.common.timestamp - static_cast<Uint32>(ticks));
      Reach(ahead > 0 ? ticks + static_cast<Uint64>(ahead) : ticks);
      if (s.Closed()) break;
      // Of several moves in a row only the last matters.
      if (ev.type == SDL_MOUSEMOTION && i + 1 < batch.size() &&
          batch[i + 1].type == SDL_MOUSEMOTION)
        continue;
      Translate(ev);
    }
    if (!s.Closed()) Reach(std::max(ticks, SDL_GetTicks64()));
    if (s.Closed()) {
      Finish();
      return;
    }
    if (s.NeedsCompose()) {
      s.Compose();
      for (const Rect& r : s.LastDirty()) presenter->Upload(s, r);
      present = present || !s.LastDirty().empty();
    }
    if (present) {
      presenter->Present(s);
      present = false;
      if (owner->OnFramePresented) owner->OnFramePresented();
    }
    FollowCursor();
    // A few turns in, once the first frame is on the screen: what the browser
    // compiles on first use is compiled now, unless the music already plays.
    if (turns < kWarmUpTurn && ++turns == kWarmUpTurn && !AudioRunning()) WarmUpDecoders();
  }

  // The program has ended (the rabbit): the loop stops, the window goes and
  // the page says so.
  void Finish() {
    emscripten_cancel_main_loop();
    screen->OnCursorChanged = nullptr;
    running = nullptr;
    DestroyWindow();
    SDL_Quit();
    EM_ASM({
      if (Module.onClosed) Module.onClosed();
    });
  }
};

SdlHost::SdlHost(const std::string& caption, Presentation)
    : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  // The page handles the keys the program does not; text input stays off.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw std::runtime_error(std::string("Cannot open the display: ") + SDL_GetError());
  }
  impl_->window = SDL_CreateWindow(caption.c_str(), 0, 0, kWindowWidth, kWindowHeight, 0);
  if (!impl_->window) {
    throw std::runtime_error(std::string("Cannot open the display: ") + SDL_GetError());
  }
  SDL_StopTextInput();
}

SdlHost::~SdlHost() {
  impl_->DestroyWindow();
}

Display& SdlHost::display() {
  return impl_->display;
}

void SdlHost::SetIcon(const Picture&) {}

int SdlHost::Run(Screen& screen, const std::function<void()>& onShow) {
  Impl& im = *impl_;
  if (!im.window) return 1;
  im.renderer = SDL_CreateRenderer(im.window, -1, SDL_RENDERER_SOFTWARE);
  if (!im.renderer) throw std::runtime_error(std::string("Cannot draw: ") + SDL_GetError());
  im.screen = &screen;
  im.presenter = std::make_unique<FramePresenter>(im.window, im.renderer, screen);
  im.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  im.busy = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  im.noDrop = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
  if (im.arrow) SDL_SetCursor(im.arrow);
  screen.OnCursorChanged = [&im](CursorShape) { im.FollowCursor(); };
  running = &screen;

  if (onShow) onShow();
  screen.Compose();
  im.presenter->Upload(screen, Rect{0, 0, screen.Width(), screen.Height()});
  im.presenter->Present(screen);
  im.present = false;
  im.ticks = SDL_GetTicks64();
  EM_ASM({
    if (Module.onFirstFrame) Module.onFirstFrame();
  });
  // The browser runs the loop from here; main's objects stay where they are,
  // because the call below never returns to it.
  emscripten_set_main_loop_arg([](void* impl) { static_cast<Impl*>(impl)->Turn(); }, &im, 0, 1);
  return 0;
}

// The page's title names the program; there is no window class or sound server.
void SdlHost::Post(std::function<void()> task) { impl_->posted.push_back(std::move(task)); }

void SetApplicationIdentity(const std::string&, const std::string&) {}

void ShowBlockingMessage(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  EM_ASM({ alert(UTF8ToString($0) + "\n\n" + UTF8ToString($1)); }, title.c_str(), text.c_str());
}

}  // namespace fw::ui

// What the page's tests read: the text of an element by name, and the place and
// text of the box on show. Empty strings when there is none.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* fernwick_element_text(const char* name) {
  static std::string text;
  text.clear();
  if (fw::ui::running) {
    if (const fw::ui::ScreenElement* e = fw::ui::running->Find(name)) text = e->Text();
  }
  return text.c_str();
}

// "left top width height" on the first line, then the text; empty with no box.
EMSCRIPTEN_KEEPALIVE const char* fernwick_dialog() {
  static std::string text;
  text.clear();
  if (fw::ui::running) {
    if (const fw::ui::Dialog* d = fw::ui::running->CurrentDialog()) {
      text = std::to_string(d->rect.left) + " " + std::to_string(d->rect.top) + " " +
             std::to_string(d->rect.width) + " " + std::to_string(d->rect.height) + "\n" + d->text;
    }
  }
  return text.c_str();
}
}

// Whether an element is on show, for the page: Back closes the full-screen
// picture, which the page knows only by its panel.
extern "C" EMSCRIPTEN_KEEPALIVE int fernwick_element_shown(const char* name) {
  if (!fw::ui::running) return 0;
  const fw::ui::ScreenElement* e = fw::ui::running->Find(name);
  return e && e->Showing() ? 1 : 0;
}
