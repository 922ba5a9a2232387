#include "platform/ui/sdl/frame_presenter.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fw::ui {

FramePresenter::FramePresenter(SDL_Window* window, SDL_Renderer* renderer, const Screen& screen)
    : window_(window), renderer_(renderer) {
  // RGB888 is 0x00RRGGBB in a 32-bit word, the frame's own layout.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               screen.Width(), screen.Height());
  if (!texture_)
    throw std::runtime_error(std::string("Cannot create the window's picture: ") + SDL_GetError());
  Measure(screen);  // events may be mapped before the first present
}

FramePresenter::~FramePresenter() {
  if (prescaled_) SDL_DestroyTexture(prescaled_);
  if (texture_) SDL_DestroyTexture(texture_);
}

void FramePresenter::Upload(const Screen& screen, const Rect& rect) {
  const Rect r = rect.Intersect(Rect{0, 0, screen.Width(), screen.Height()});
  if (r.Empty()) return;
  const SDL_Rect area{r.left, r.top, r.width, r.height};
  const std::uint32_t* first = screen.Frame().data() + r.top * screen.Width() + r.left;
  SDL_UpdateTexture(texture_, &area, first, screen.Width() * 4);
  if (prescaled_) UploadPrescaled(screen, r);
}

// Repeats each pixel of the rectangle k x k times in the enlarged frame.
void FramePresenter::UploadPrescaled(const Screen& screen, const Rect& r) {
  const int k = prescaledFactor_;
  const SDL_Rect area{r.left * k, r.top * k, r.width * k, r.height * k};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(prescaled_, &area, &pixels, &pitch) != 0) return;
  for (int y = 0; y < r.height; ++y) {
    const std::uint32_t* from = screen.Frame().data() + (r.top + y) * screen.Width() + r.left;
    auto* first = static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * k * pitch;
    auto* row = reinterpret_cast<std::uint32_t*>(first);
    for (int x = 0; x < r.width; ++x) std::fill_n(row + x * k, k, from[x]);
    for (int copy = 1; copy < k; ++copy)
      std::copy_n(first, r.width * k * 4, first + static_cast<std::ptrdiff_t>(copy) * pitch);
  }
  SDL_UnlockTexture(prescaled_);
}

void FramePresenter::Measure(const Screen& screen) {
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0 || outW <= 0 || outH <= 0) {
    outW = screen.Width();
    outH = screen.Height();
  }
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  if (outW == fit_.outputWidth && outH == fit_.outputHeight) return;
  fit_ = FrameFit::For(screen.Width(), screen.Height(), outW, outH);
  const int k = fit_.linear && fit_.prescale > 1 ? fit_.prescale : 0;
  if (k != prescaledFactor_) {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    prescaledFactor_ = 0;
    if (k) {
      prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     screen.Width() * k, screen.Height() * k);
      // Without it the linear step starts from the frame itself: softer, but shown.
      if (prescaled_) {
        prescaledFactor_ = k;
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
        UploadPrescaled(screen, Rect{0, 0, screen.Width(), screen.Height()});
      }
    }
  }
  SDL_SetTextureScaleMode(texture_, fit_.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void FramePresenter::Present(const Screen& screen) {
  Measure(screen);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect to{fit_.left, fit_.top, fit_.width, fit_.height};
  SDL_RenderCopy(renderer_, prescaled_ ? prescaled_ : texture_, nullptr, &to);
  SDL_RenderPresent(renderer_);
}

}  // namespace fw::ui
