/*
 * Keeps the screen's frame in a streaming texture and, where the laid-out size differs from the
 * frame's, a second texture already scaled on the CPU. A changed rectangle goes through Upload
 * into the first and through Scale into the second, using per-column and per-row sampling tables.
 * Measure owns the layout: it rebuilds the tables and the scaled texture together, so the three
 * stay in step. Present measures first, then draws bars and one of the two textures.
 */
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

// Must run while the renderer still exists, because destroying an SDL renderer frees its textures
// too.
FramePresenter::~FramePresenter() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (texture_) SDL_DestroyTexture(texture_);
}

void FramePresenter::Upload(const Screen& screen, const Rect& rect) {
  // Clipping keeps the source pointer and the copied rows inside the frame.
  const Rect r = rect.Intersect(Rect{0, 0, screen.Width(), screen.Height()});
  if (r.Empty()) return;
  const SDL_Rect area{r.left, r.top, r.width, r.height};
  const std::uint32_t* first = screen.Frame().data() + r.top * screen.Width() + r.left;
  // The pitch is the length in bytes of a whole frame row, not of the rectangle, so each copied
  // row starts one frame line further down.
  SDL_UpdateTexture(texture_, &area, first, screen.Width() * 4);
  if (scaled_) Scale(screen, r);
}

std::vector<FramePresenter::Tap> FramePresenter::Taps(int frameSize, int outputSize, int prescale,
                                                      bool linear) {
  std::vector<Tap> taps(static_cast<std::size_t>(outputSize));
  const long long enlarged = 1LL * frameSize * prescale;
  for (int o = 0; o < outputSize; ++o) {
    Tap& t = taps[static_cast<std::size_t>(o)];
    // At a whole factor each frame pixel is repeated: from 1024 to 2048, output 5 reads frame
    // pixel 2.
    if (!linear) {
      t.first = t.second = static_cast<int>(1LL * o * frameSize / outputSize);
      t.weight = 0;
      continue;
    }
    // The middle of output pixel o on the enlarged frame, in 1/256 pixels,
    // measured from the middle of enlarged pixel 0.
    const long long at = ((2LL * o + 1) * enlarged * 256 / outputSize - 256) / 2;
    // The shift rounds down, so a centre before pixel 0 gives -1 and is clamped. From 1024 to
    // 1536, output 0 has at = -43 and takes pixel 0 alone; output 1 has at = 128 and mixes pixels
    // 0 and 1 equally.
    const long long e0 = std::clamp<long long>(at >> 8, 0, enlarged - 1);
    const long long e1 = std::min(e0 + 1, enlarged - 1);
    t.first = static_cast<int>(e0 / prescale);
    t.second = static_cast<int>(e1 / prescale);
    // Two enlarged pixels from the same frame pixel need no mixing, which keeps the inside of each
    // enlarged pixel sharp.
    t.weight = at < 0 || t.first == t.second ? 0 : static_cast<std::uint32_t>(at & 0xFF);
  }
  return taps;
}

namespace {

// Mixes two 0x00RRGGBB pixels, `w` (0..256) parts of 256 of the second.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  // Red and blue share one multiplication: the weights add up to 256, so blue stays below bit 16
  // and red within the 32-bit word.
  const std::uint32_t redBlue = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8;
  const std::uint32_t green = ((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8;
  return (redBlue & 0xFF00FF) | (green & 0x00FF00);
}

// The first output position whose taps reach frame position `from` or later,
// and the first one past those that start at or before `to` (exclusive end).
template <class Taps>
std::pair<int, int> Reach(const Taps& taps, int from, int to) {
  // The binary searches rely on first and second never decreasing along the table. From 1024 to
  // 1536, frame column 1 reaches outputs 0 to 3, giving {0, 4}.
  const auto begin = std::partition_point(taps.begin(), taps.end(),
                                          [&](const auto& t) { return t.second < from; });
  const auto end =
      std::partition_point(begin, taps.end(), [&](const auto& t) { return t.first < to; });
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

}  // namespace

void FramePresenter::Scale(const Screen& screen, const Rect& r) {
  const auto [x0, x1] = Reach(columns_, r.left, r.left + r.width);
  const auto [y0, y1] = Reach(rows_, r.top, r.top + r.height);
  // When shrinking, a narrow rectangle can fall between the sampled pixels and reach no output.
  if (x0 >= x1 || y0 >= y1) return;
  const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
  void* pixels = nullptr;
  int pitch = 0;
  // Locked pixels are write-only and may not hold the old picture, so the loops below fill the
  // whole area.
  if (SDL_LockTexture(scaled_, &area, &pixels, &pitch) != 0) return;
  const std::uint32_t* frame = screen.Frame().data();
  const int width = screen.Width();
  for (int y = y0; y < y1; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* upper = frame + static_cast<std::ptrdiff_t>(row.first) * width;
    const std::uint32_t* lower = frame + static_cast<std::ptrdiff_t>(row.second) * width;
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                 static_cast<std::ptrdiff_t>(y - y0) * pitch);
    for (int x = x0; x < x1; ++x) {
      const Tap& c = columns_[static_cast<std::size_t>(x)];
      std::uint32_t top = upper[c.first], bottom = lower[c.first];
      if (c.weight) {
        top = Mix(top, upper[c.second], c.weight);
        bottom = Mix(bottom, lower[c.second], c.weight);
      }
      *out++ = row.weight ? Mix(top, bottom, row.weight) : top;
    }
  }
  SDL_UnlockTexture(scaled_);
}

void FramePresenter::Measure(const Screen& screen) {
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0 || outW <= 0 || outH <= 0) {
    outW = screen.Width();
    outH = screen.Height();
  }
  // Read before the early return, since the window's size in points can change while its pixel
  // count does not.
  SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
  // After a failed texture creation the layout holds the frame's size, so a differently sized
  // output gets another try at the next call.
  if (outW == fit_.outputWidth && outH == fit_.outputHeight) return;
  fit_ = FrameFit::For(screen.Width(), screen.Height(), outW, outH);
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = nullptr;
  columns_.clear();
  rows_.clear();
  if (fit_.Unscaled()) return;
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              fit_.width, fit_.height);
  if (!scaled_) {
    // Shown unscaled in the top-left corner rather than not at all.
    fit_ = FrameFit::For(screen.Width(), screen.Height(), screen.Width(), screen.Height());
    return;
  }
  columns_ = Taps(screen.Width(), fit_.width, fit_.prescale, fit_.linear);
  rows_ = Taps(screen.Height(), fit_.height, fit_.prescale, fit_.linear);
  // The new texture has no defined content, and later uploads redraw only changed parts.
  Scale(screen, Rect{0, 0, screen.Width(), screen.Height()});
}

void FramePresenter::Present(const Screen& screen) {
  Measure(screen);
  // Black bars around the frame; the frame covers the rest.
  const int right = fit_.left + fit_.width, bottom = fit_.top + fit_.height;
  // On 1366x768 the frame stands unscaled at left 171, with side bars 171 wide and no top or
  // bottom bar.
  const SDL_Rect bars[] = {
      {0, 0, fit_.outputWidth, fit_.top},
      {0, bottom, fit_.outputWidth, fit_.outputHeight - bottom},
      {0, fit_.top, fit_.left, fit_.height},
      {right, fit_.top, fit_.outputWidth - right, fit_.height},
  };
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  }
  const SDL_Rect to{fit_.left, fit_.top, fit_.width, fit_.height};
  // Either texture has exactly the target's size, so the renderer copies without scaling.
  SDL_RenderCopy(renderer_, scaled_ ? scaled_ : texture_, nullptr, &to);
  SDL_RenderPresent(renderer_);
}

}  // namespace fw::ui
