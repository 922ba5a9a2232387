// The 1024x768 frame on outputs of other sizes, and pointer positions mapped
// back into it.
#include "platform/ui/sdl/frame_fit.h"

#include <gtest/gtest.h>

#include <set>

namespace fw::ui {
namespace {

struct FitCase {
  int outputW, outputH;
  int left, top, width, height;
  int prescale;
  bool linear;
};

TEST(FrameFit, FillsTheOutputWithTheAspectKeptAndCentred) {
  const FitCase cases[] = {
      {1024, 768, 0, 0, 1024, 768, 1, false},     // the designed mode
      {1920, 1080, 240, 0, 1440, 1080, 1, true},  // 1.40625: linear from the frame
      {1280, 1024, 0, 32, 1280, 960, 1, true},    // 1.25, bars above and below
      {3840, 2160, 480, 0, 2880, 2160, 2, true},  // 2.8125: twice by pixels, then linear
      {2048, 1536, 0, 0, 2048, 1536, 2, false},   // whole: by pixels only
      {3072, 2304, 0, 0, 3072, 2304, 3, false},   // whole
      {2560, 1600, 213, 0, 2133, 1600, 2, true},  // 16:10, rounded to whole pixels
      {800, 600, 0, 0, 800, 600, 1, true},        // smaller than the frame
      {1024, 1024, 0, 128, 1024, 768, 1, false},  // same width: bars only
  };
  for (const FitCase& c : cases) {
    const FrameFit f = FrameFit::For(1024, 768, c.outputW, c.outputH);
    SCOPED_TRACE(testing::Message() << c.outputW << "x" << c.outputH);
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.prescale, c.prescale);
    EXPECT_EQ(f.linear, c.linear);
  }
}

// Every output pixel of the scaled frame maps to the frame pixel it shows,
// every frame pixel is reached, and one pixel past either edge is outside.
TEST(FrameFit, MapsEachOutputPixelIntoTheFrameAndTheBarsOutsideIt) {
  for (const auto& [w, h] :
       {std::pair{1920, 1080}, {1280, 1024}, {3840, 2160}, {2048, 1536}, {1024, 768}, {800, 600}}) {
    const FrameFit f = FrameFit::For(1024, 768, w, h);
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    std::set<int> columns, rows;
    for (int x = f.left; x < f.left + f.width; ++x) columns.insert(f.FrameX(x, w));
    for (int y = f.top; y < f.top + f.height; ++y) rows.insert(f.FrameY(y, h));
    EXPECT_EQ(*columns.begin(), 0);
    EXPECT_EQ(*rows.begin(), 0);
    if (f.width >= 1024) {  // enlarged: no frame pixel is skipped
      EXPECT_EQ(columns.size(), 1024u);
      EXPECT_EQ(rows.size(), 768u);
    }
    EXPECT_LE(*columns.rbegin(), 1023);
    EXPECT_LE(*rows.rbegin(), 767);
    EXPECT_LT(f.FrameX(f.left - 1, w), 0);
    EXPECT_GE(f.FrameX(f.left + f.width, w), 1024);
    EXPECT_LT(f.FrameY(f.top - 1, h), 0);
    EXPECT_GE(f.FrameY(f.top + f.height, h), 768);
  }
  // The Xorg desktop of the end-to-end tests: the MUSIC button's middle.
  const FrameFit f = FrameFit::For(1024, 768, 1280, 1024);
  EXPECT_EQ(f.FrameX(516, 1280), 412);
  EXPECT_EQ(f.FrameY(188, 1024), 124);
}

// A HiDPI output: the window system speaks in points, the output has twice
// the pixels; a point maps to the frame pixel under its first output pixel.
TEST(FrameFit, MapsWindowPointsOfAHiDpiOutput) {
  const FrameFit f = FrameFit::For(1024, 768, 3840, 2160);  // a 1920x1080-point window
  EXPECT_EQ(f.FrameX(240, 1920), 0);
  EXPECT_EQ(f.FrameX(239, 1920), -1);
  EXPECT_EQ(f.FrameX(1679, 1920), 1023);  // output pixel 3358: frame 1023.3
  EXPECT_EQ(f.FrameX(1680, 1920), 1024);  // the right bar
  EXPECT_EQ(f.FrameY(1079, 1080), 767);
  EXPECT_EQ(f.FrameY(0, 1080), 0);
}

}  // namespace
}  // namespace fw::ui
