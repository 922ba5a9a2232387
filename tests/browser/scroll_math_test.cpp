// Thumb and position conversions, including the halves where the precision of
// each step decides the rounding.
#include <gtest/gtest.h>

#include "app/scroll_math.h"

namespace fw::app {
namespace {

TEST(ScrollMath, ListTopForThumb) {
  struct Case {
    int thumb, count, listTop;
  } cases[] = {
      {211, 55, 22},  // p = 50: Round(22.5) = 22, ties to even
      {166, 55, 0},  {256, 55, 45},
      {181, 13, 1},  // exactly 0.5 in decimal; the extended step lands just above it
      {211, 11, 0},  // 0.5 exactly: ties to even
      {256, 11, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListTopForThumb(c.thumb, c.count), c.listTop) << c.thumb << " " << c.count;
  }
}

TEST(ScrollMath, ListThumbForTop) {
  struct Case {
    int listTop, count, thumb;
  } cases[] = {{45, 55, 256}, {0, 55, 166}, {1, 14, 188}, {22, 55, 210}, {3, 13, 256}};
  for (const Case& c : cases) {
    EXPECT_EQ(ListThumbForTop(c.listTop, c.count), c.thumb) << c.listTop << " " << c.count;
  }
}

TEST(ScrollMath, PageTargetForThumb) {
  struct Case {
    int thumb, range, target;
  } cases[] = {{508, 14, -10}, {398, 527, -264}, {178, 527, 0}, {618, 527, -527}, {618, 100, -100}};
  for (const Case& c : cases) {
    EXPECT_EQ(PageTargetForThumb(c.thumb, c.range), c.target) << c.thumb << " " << c.range;
  }
}

TEST(ScrollMath, PageThumbForTop) {
  struct Case {
    int top, range, thumb;
  } cases[] = {{-7, 16, 371}, {-527, 527, 618}, {0, 527, 178}, {60, 100, 442}};
  for (const Case& c : cases) {
    EXPECT_EQ(PageThumbForTop(c.top, c.range), c.thumb) << c.top << " " << c.range;
  }
}

}  // namespace
}  // namespace fw::app
