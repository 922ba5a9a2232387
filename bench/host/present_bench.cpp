// What a changed frame costs to present at 1920x1080 and 3840x2160 (scaled)
// against 1024x768 (unscaled), measured in the same iterations so the ratio
// holds on a noisy machine. Each frame uploads a hover change (one button,
// 116x34) and presents: bars cleared, frame scaled into the window's surface.
//
// SDL's off-screen driver keeps the window's surface in memory, so this is
// the host's own drawing; the window system's copy to the screen comes on top
// on a desktop. Nothing is presented when nothing changed: the live loop
// presents only after a compose with dirty rectangles or an expose.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "platform/ui/screen.h"
#include "platform/ui/sdl/frame_presenter.h"

namespace fw::ui {
namespace {

using Clock = std::chrono::steady_clock;

// A window of the given size with the software renderer the host uses.
struct Output {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<FramePresenter> presenter;

  Output(int width, int height, const Screen& screen) {
    window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    if (!window) throw std::runtime_error(SDL_GetError());
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) throw std::runtime_error(SDL_GetError());
    presenter = std::make_unique<FramePresenter>(window, renderer, screen);
    presenter->Upload(screen, Rect{0, 0, screen.Width(), screen.Height()});
  }
  ~Output() {
    presenter.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }

  double PresentChange(const Screen& screen, const Rect& changed) {
    const auto start = Clock::now();
    presenter->Upload(screen, changed);
    presenter->Present(screen);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

void BM_PresentChangedFrame(benchmark::State& state) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  // As the host: the window surface in memory, no OpenGL behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  {
    Screen screen;
    Picture skin(1024, 768);
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) skin.At(x, y) = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF);
    ScreenElement& back = screen.Add("Image1", ElementKind::Picture);
    back.SetAutoSize(true);
    back.SetPicture(std::move(skin));
    screen.Compose();
    const Rect hover{355, 108, 116, 34};

    Output scaled(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), screen);
    Output unscaled(1024, 768, screen);
    double scaledTotal = 0, unscaledTotal = 0;
    for (auto _ : state) {
      const double s = scaled.PresentChange(screen, hover);
      unscaledTotal += unscaled.PresentChange(screen, hover);
      scaledTotal += s;
      state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scaled_ms"] = 1000 * scaledTotal / n;
    state.counters["unscaled_ms"] = 1000 * unscaledTotal / n;
    state.counters["ratio"] = unscaledTotal > 0 ? scaledTotal / unscaledTotal : 0;
    state.SetLabel(scaled.presenter->Fit().linear
                       ? "prescale " + std::to_string(scaled.presenter->Fit().prescale) +
                             " + linear"
                       : "whole pixels");
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_PresentChangedFrame)
    ->Args({1024, 768})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fw::ui
