// Where the 1024x768 frame stands on an output of another size, and how a
// point of the output maps back into the frame. The SDL host presents and
// translates pointer events with it; nothing above the host knows the output.
#pragma once

#include <algorithm>

namespace fw::ui {

struct FrameFit {
  int frameWidth = 0, frameHeight = 0;
  int outputWidth = 0, outputHeight = 0;  // real pixels
  // The scaled frame on the output; black bars fill the rest.
  int left = 0, top = 0, width = 0, height = 0;
  // Whole-pixel factor applied first (1: none). With `linear` a linear step
  // follows to the final size, so pixel art stays crisp at any factor.
  int prescale = 1;
  bool linear = false;

  // The frame scaled until it meets the output's width or height, aspect
  // kept, centred.
  static FrameFit For(int frameW, int frameH, int outputW, int outputH) {
    FrameFit f;
    f.frameWidth = frameW;
    f.frameHeight = frameH;
    f.outputWidth = outputW;
    f.outputHeight = outputH;
    if (frameW <= 0 || frameH <= 0 || outputW <= 0 || outputH <= 0) {
      f.width = frameW;
      f.height = frameH;
      return f;
    }
    const long long ow = outputW, oh = outputH, fw = frameW, fh = frameH;
    if (ow * fh <= oh * fw) {  // the output's width is met first
      f.width = outputW;
      f.height = static_cast<int>((fh * ow + fw / 2) / fw);
    } else {
      f.height = outputH;
      f.width = static_cast<int>((fw * oh + fh / 2) / fh);
    }
    f.left = (outputW - f.width) / 2;
    f.top = (outputH - f.height) / 2;
    const bool whole =
        f.width % frameW == 0 && f.height % frameH == 0 && f.width / frameW == f.height / frameH;
    f.prescale = std::max(1, std::min(f.width / frameW, f.height / frameH));
    f.linear = !whole;
    return f;
  }

  // True when the frame covers the output pixel for pixel.
  bool Unscaled() const { return width == frameWidth && height == frameHeight; }

  // A point of the window, in the window system's coordinates, in frame
  // coordinates. On a HiDPI output a window of `windowW` x `windowH` points
  // has the output's pixels. Points on the bars land outside the frame, where
  // no element is; a captured drag keeps getting coordinates on the same
  // straight scale.
  int FrameX(int windowX, int windowW) const {
    return FloorDiv(1LL * (OutputPixel(windowX, outputWidth, windowW) - left) * frameWidth, width);
  }
  int FrameY(int windowY, int windowH) const {
    return FloorDiv(1LL * (OutputPixel(windowY, outputHeight, windowH) - top) * frameHeight,
                    height);
  }

 private:
  static int OutputPixel(int v, int pixels, int points) {
    return points > 0 ? FloorDiv(1LL * v * pixels, points) : v;
  }
  static int FloorDiv(long long a, long long b) {
    if (b <= 0) return static_cast<int>(a);
    const long long q = a / b;
    return static_cast<int>((a % b != 0 && a < 0) ? q - 1 : q);
  }
};

}  // namespace fw::ui
