// The parts of a picture that the picture view can ever show: its box and its
// full-screen copy. The view decodes only these, and the checker loads pictures the
// same way, so both accept and refuse the same files.
#pragma once

#include <vector>

#include "platform/imaging/picture.h"
#include "platform/ui/element.h"

namespace fw::viewers {

inline constexpr int kPictureBoxWidth = 640;
inline constexpr int kPictureBoxHeight = 473;
inline constexpr int kPictureScreenWidth = 1024;
inline constexpr int kPictureScreenHeight = 768;

// For a picture of the given true size, with the box's centre flag as it stands
// before the load.
inline std::vector<imaging::PixelRect> PictureViewParts(int width, int height, bool centred) {
  // The box is always 640x473 after fitting, and centres a picture smaller than it
  // either way.
  const bool boxCentred = centred || width < kPictureBoxWidth || height < kPictureBoxHeight;
  return {
      ui::ScreenElement::ShownPart(width, height, kPictureBoxWidth, kPictureBoxHeight, boxCentred),
      ui::ScreenElement::ShownPart(width, height, kPictureScreenWidth, kPictureScreenHeight, true)};
}

}  // namespace fw::viewers
