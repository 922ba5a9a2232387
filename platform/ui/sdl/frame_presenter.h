// The window's picture: the 1024x768 frame as a texture, uploaded by dirty
// rectangles and presented on the window's output, scaled where the output
// is not 1024x768 (see frame_fit.h). Pointer positions are mapped back here
// too, by the same layout the last present used.
#pragma once

#include <SDL.h>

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
  void UploadPrescaled(const Screen& screen, const Rect& r);

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;  // the frame, pixel for pixel
  // The frame enlarged by whole pixels, for a factor that is not whole: the
  // linear step from it to the output keeps pixel art crisp.
  SDL_Texture* prescaled_ = nullptr;
  int prescaledFactor_ = 0;
  FrameFit fit_;
  // Window points; HiDPI outputs have more pixels than points.
  int windowWidth_ = 0, windowHeight_ = 0;
};

}  // namespace fw::ui
