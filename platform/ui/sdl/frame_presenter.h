// The window's picture: the 1024x768 frame as a texture, uploaded by dirty
// rectangles and presented on the window's output, scaled where the output
// is not 1024x768 (see frame_fit.h). The scaling is done here, on the CPU and
// only for what changed, so a hover change costs the same few pixels at any
// output size; presenting copies the scaled frame as it is. Pointer positions
// are mapped back here too, by the same layout.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/ui/screen.h"
#include "platform/ui/sdl/frame_fit.h"

namespace fw::ui {

class FramePresenter {
 public:
  // Throws std::runtime_error when the texture cannot be made.
  FramePresenter(SDL_Window* window, SDL_Renderer* renderer, const Screen& screen);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // Copies a changed rectangle of the screen's frame into the textures.
  void Upload(const Screen& screen, const Rect& rect);
  // Measures the output and lays the frame out anew when its size changed.
  void Measure(const Screen& screen);
  // Clears the bars and shows the frame; measures first.
  void Present(const Screen& screen);

  // A point of the window (SDL's window coordinates) in frame coordinates.
  int FrameX(int x) const { return fit_.FrameX(x, windowWidth_); }
  int FrameY(int y) const { return fit_.FrameY(y, windowHeight_); }
  const FrameFit& Fit() const { return fit_; }

 private:
  // For each output column (or row) of the scaled frame: the two frame
  // pixels it lies between and the weight of the second, out of 256. Whole
  // factors repeat pixels (weight 0); others enlarge by whole pixels first and
  // then interpolate linearly between the enlarged pixels.
  struct Tap {
    int first, second;
    std::uint32_t weight;
  };
  static std::vector<Tap> Taps(int frameSize, int outputSize, int prescale, bool linear);
  // Redraws the part of the scaled frame that a changed frame rectangle reaches.
  void Scale(const Screen& screen, const Rect& r);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;  // the frame, pixel for pixel
  SDL_Texture* scaled_ = nullptr;   // the frame at its size on the output
  std::vector<Tap> columns_, rows_;
  FrameFit fit_;
  // Window points; HiDPI outputs have more pixels than points.
  int windowWidth_ = 0, windowHeight_ = 0;
};

}  // namespace fw::ui
