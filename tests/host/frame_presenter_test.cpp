// The scaled frame as the window shows it, read back from a window of SDL's
// off-screen driver.
#include "platform/ui/sdl/frame_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace fw::ui {
namespace {

class Presenter : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    frame_ = &screen_.Add("Image1", ElementKind::Picture);
    frame_->SetAutoSize(true);
  }
  void TearDown() override {
    Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Close() {
    presenter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
  }

  void Show(Picture picture) {
    frame_->SetPicture(std::move(picture));
    screen_.Compose();
  }

  // Opens an output of the given size and presents the whole frame on it.
  void Open(int width, int height) {
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    presenter_ = std::make_unique<FramePresenter>(window_, renderer_, screen_);
    presenter_->Upload(screen_, Rect{0, 0, 1024, 768});
    presenter_->Present(screen_);
  }

  std::vector<std::uint32_t> Output() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4), 0)
        << SDL_GetError();
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }

  Screen screen_;
  ScreenElement* frame_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FramePresenter> presenter_;
};

std::uint32_t Pattern(int x, int y) {
  return static_cast<std::uint32_t>((x * 37 + y * 91) & 0xFF) << 16 | (x & 0xFF) << 8 | (y & 0xFF);
}

Picture Patterned() {
  Picture p(1024, 768);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) p.At(x, y) = 0xFF000000u | Pattern(x, y);
  return p;
}

// A whole factor repeats each frame pixel in a k x k block; the bars are black.
TEST_F(Presenter, WholeFactorRepeatsPixelsBetweenBlackBars) {
  Show(Patterned());
  Open(2048, 1636);  // twice the frame, 50 rows of bar above and below
  const std::vector<std::uint32_t> out = Output();
  int wrong = 0;
  for (int y = 0; y < 1636; ++y) {
    for (int x = 0; x < 2048; ++x) {
      const bool bar = y < 50 || y >= 50 + 1536;
      const std::uint32_t want = bar ? 0 : Pattern(x / 2, (y - 50) / 2);
      wrong += out[static_cast<std::size_t>(y) * 2048 + x] != want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Any factor that is not whole stays sharp: a black-to-white edge of the
// frame turns into at most two mixed output columns.
TEST_F(Presenter, OtherFactorsKeepEdgesSharp) {
  for (const auto& [w, h] : {std::pair{1920, 1080}, {3840, 2160}, {1280, 1024}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Picture halves(1024, 768);
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) halves.At(x, y) = x < 333 ? 0xFF000000u : 0xFFFFFFFFu;
    Show(std::move(halves));
    Open(w, h);
    const FrameFit& fit = presenter_->Fit();
    const std::vector<std::uint32_t> out = Output();
    const std::uint32_t* row = out.data() + static_cast<std::size_t>(fit.top + fit.height / 2) * w;
    int mixed = 0, firstWhite = -1;
    for (int x = fit.left; x < fit.left + fit.width; ++x) {
      if (row[x] != 0 && row[x] != 0xFFFFFF) ++mixed;
      if (row[x] == 0xFFFFFF && firstWhite < 0) firstWhite = x;
    }
    EXPECT_LE(mixed, 2);
    EXPECT_NEAR(firstWhite - fit.left, 333.0 * fit.width / 1024, 2.0);
    Close();
  }
}

// A changed rectangle redraws exactly what a whole new scaling would show.
TEST_F(Presenter, ChangedRectangleMatchesAWholeRedraw) {
  Show(Patterned());
  Open(1920, 1080);
  Picture lit(116, 34);
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 116; ++x) lit.At(x, y) = 0xFF000000u | (Pattern(x * 3, y * 5) ^ 0x808080);
  ScreenElement& button = screen_.Add("Image3", ElementKind::Picture);
  button.SetBounds(355, 108, 116, 34);
  button.SetPicture(std::move(lit));
  screen_.Compose();
  for (const Rect& r : screen_.LastDirty()) presenter_->Upload(screen_, r);
  presenter_->Present(screen_);
  const std::vector<std::uint32_t> partial = Output();

  presenter_.reset();
  presenter_ = std::make_unique<FramePresenter>(window_, renderer_, screen_);
  presenter_->Upload(screen_, Rect{0, 0, 1024, 768});
  presenter_->Present(screen_);
  EXPECT_TRUE(partial == Output());
}

}  // namespace
}  // namespace fw::ui
