// The parts of a picture that the picture view can ever show: its box and its
// full-screen copy. The view decodes the box's part when it shows a picture and the
// full-screen part, from the bytes the box loaded, when full screen is opened; the
// checker loads both parts at once, so both accept and refuse the same files.
#pragma once

#include <vector>

#include "platform/imaging/picture.h"
#include "platform/ui/element.h"

namespace fw::viewers {

inline constexpr int kPictureBoxWidth = 640;
inline constexpr int kPictureBoxHeight = 473;
inline constexpr int kPictureScreenWidth = 1024;
inline constexpr int kPictureScreenHeight = 768;

// What the box shows of a picture of the given true size, with the box's centre
// flag as it stands before the load. The box is always 640x473 after fitting, and
// centres a picture smaller than it either way.
inline imaging::PixelRect PictureBoxPart(int width, int height, bool centred) {
  const bool boxCentred = centred || width < kPictureBoxWidth || height < kPictureBoxHeight;
  return ui::ScreenElement::ShownPart(width, height, kPictureBoxWidth, kPictureBoxHeight,
                                      boxCentred);
}

// What full screen shows: the picture's middle.
inline imaging::PixelRect PictureScreenPart(int width, int height) {
  return ui::ScreenElement::ShownPart(width, height, kPictureScreenWidth, kPictureScreenHeight,
                                      true);
}

// Everything the view can ever show of a picture: the box when it is shown, and
// full screen when it is opened.
inline std::vector<imaging::PixelRect> PictureViewParts(int width, int height, bool centred) {
  return {PictureBoxPart(width, height, centred), PictureScreenPart(width, height)};
}

}  // namespace fw::viewers
