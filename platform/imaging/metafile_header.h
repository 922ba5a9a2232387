// Picture sizes of Windows metafiles, read from their headers as the platform
// did: at 96 dots per inch, rounded to the nearest pixel.
#pragma once

#include "platform/imaging/decoders.h"

namespace fw::imaging::detail {

struct MetafileSize {
  int width = 0;
  int height = 0;
  double inches_wide = 0;  // unrounded extent
  double inches_high = 0;
};

// A WMF must begin with the placeable header; its bounding box in units of
// 1/inch gives the size. Throws PictureError otherwise.
MetafileSize ReadWmfSize(Bytes data);

// An EMF's header record; its frame rectangle in 0.01 mm gives the size.
MetafileSize ReadEmfSize(Bytes data);

// Where an EMF's drawing lies: its bounds in reference-device pixels, and its
// frame converted to the same pixels through the reference device's size.
struct EmfPlacement {
  double bounds_left = 0, bounds_top = 0;
  double frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
};

EmfPlacement ReadEmfPlacement(Bytes data);

}  // namespace fw::imaging::detail
