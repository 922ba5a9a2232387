#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ui/screen.h"
#include "platform/ui/text.h"

namespace fw::ui {
namespace {

// A picture whose every pixel tells its own coordinates: 0xFF, x, y, 0x7F.
Picture Coordinates(int w, int h) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      p.At(x, y) = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x7F;
  }
  return p;
}

// Where the picture's pixel 0,0 lands, read back from the frame through the
// coordinates encoded in the first visible pixel of the element.
std::pair<int, int> PictureOffset(const Screen& s, const Rect& element) {
  const std::uint32_t p = s.PixelAt(element.left, element.top);
  return {-static_cast<int>((p >> 16) & 0xFF), -static_cast<int>((p >> 8) & 0xFF)};
}

TEST(Compositor, CentreOffsetTruncatesTowardZero) {
  struct Row {
    int ew, eh, pw, ph;
    int ox, oy;  // expected offset of the picture within the element
  };
  const std::vector<Row> rows = {
      {640, 473, 320, 200, 160, 136},  // smaller: the middle, background around it
      {640, 473, 800, 600, -80, -63},  // larger: shows its middle
      {10, 10, 13, 13, -1, -1},        // -3/2 is -1, not -2
      {10, 10, 7, 7, 1, 1},           {10, 10, 10, 10, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.pw << "x" << r.ph << " in " << r.ew << "x" << r.eh);
    Screen screen;
    ScreenElement& e = screen.Add("Image8", ElementKind::Picture);
    e.SetBounds(192, 184, r.ew, r.eh);
    e.SetCenter(true);
    e.SetPicture(Coordinates(r.pw, r.ph));
    screen.Compose();
    if (r.ox <= 0 && r.oy <= 0) {
      EXPECT_EQ(PictureOffset(screen, e.Bounds()), std::make_pair(r.ox, r.oy));
    } else {
      // The picture's first pixel lies at the offset; the background is left of it.
      EXPECT_EQ(screen.PixelAt(192 + r.ox, 184 + r.oy), 0x00007Fu);
      EXPECT_EQ(screen.PixelAt(192 + r.ox - 1, 184 + r.oy), screen.background);
      EXPECT_EQ(screen.PixelAt(192 + r.ox, 184 + r.oy - 1), screen.background);
    }
  }
}

TEST(Compositor, PictureAtOwnSizeClippedToTheElementFromItsTopLeft) {
  Screen screen;
  ScreenElement& e = screen.Add("Image8", ElementKind::Picture);
  e.SetBounds(100, 100, 20, 10);
  e.SetStretch(true);  // kept, never drawn stretched
  e.SetPicture(Coordinates(40, 40));
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(100, 100), 0x00007Fu);
  EXPECT_EQ(screen.PixelAt(119, 109), (19u << 16) | (9u << 8) | 0x7F);
  EXPECT_EQ(screen.PixelAt(120, 105), screen.background);
  EXPECT_EQ(screen.PixelAt(105, 110), screen.background);
}

TEST(Compositor, PanelsAboveEveryPictureChildrenClippedHiddenPanelHidesThem) {
  Screen screen;
  ScreenElement& panel = screen.Add("Panel2", ElementKind::Panel);
  panel.SetBounds(100, 100, 50, 50);
  panel.background = 0x000000;
  ScreenElement& child = screen.Add("Image19", ElementKind::Picture, &panel);
  child.SetBounds(40, -10, 30, 30);  // reaches out of the panel at right and top
  child.SetPicture(Picture(30, 30, 0xFF00FF00u));
  ScreenElement& later = screen.Add("Later", ElementKind::Picture);  // added after the panel
  later.SetBounds(0, 0, 300, 300);
  later.SetPicture(Picture(300, 300, 0xFFFF0000u));
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(120, 120), 0x000000u);  // panel over the later picture
  EXPECT_EQ(screen.PixelAt(145, 100), 0x00FF00u);  // child inside the panel
  EXPECT_EQ(screen.PixelAt(145, 99), 0xFF0000u);   // clipped above the panel
  EXPECT_EQ(screen.PixelAt(155, 110), 0xFF0000u);  // clipped right of the panel
  panel.Hide();
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(145, 100), 0xFF0000u);
  EXPECT_EQ(screen.PixelAt(120, 120), 0xFF0000u);
}

TEST(Compositor, LaterPictureDrawsAboveEarlierOneAndAlphaBlends) {
  Screen screen;
  ScreenElement& under = screen.Add("Under", ElementKind::Picture);
  under.SetBounds(0, 0, 10, 10);
  under.SetPicture(Picture(10, 10, 0xFF0000FFu));
  ScreenElement& over = screen.Add("Over", ElementKind::Picture);
  over.SetBounds(5, 0, 10, 10);
  Picture half(10, 10, 0x80FF0000u);  // half-transparent red
  half.At(9, 0) = 0x00FFFFFFu;        // fully transparent pixel
  over.SetPicture(std::move(half));
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(2, 2), 0x0000FFu);
  // 50% red over blue, rounded: tolerance of one step per channel.
  const std::uint32_t p = screen.PixelAt(7, 2);
  EXPECT_NEAR(static_cast<int>(p >> 16), 128, 1);
  EXPECT_EQ((p >> 8) & 0xFF, 0u);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
  EXPECT_EQ(screen.PixelAt(14, 0), screen.background);
}

TEST(Compositor, AutoSizeTakesThePictureSize) {
  Screen screen;
  ScreenElement& e = screen.Add("Image19", ElementKind::Picture);
  e.SetBounds(144, 152, 105, 105);
  e.SetPicture(Picture(640, 900));
  EXPECT_EQ(e.Width(), 105);  // auto-size off: the element keeps its size
  e.SetAutoSize(true);
  EXPECT_EQ(e.Bounds(), (Rect{144, 152, 640, 900}));
  e.SetPicture(Picture(97, 84));
  EXPECT_EQ(e.Bounds(), (Rect{144, 152, 97, 84}));
  e.SetAutoSize(false);
  e.SetWidth(640);
  EXPECT_EQ(e.Width(), 640);
}

TEST(Compositor, NothingDirtyNothingRedrawnAndMovesRedrawOldAndNewPlaces) {
  Screen screen;
  int painted = 0;
  ScreenElement& back = screen.Add("Image1", ElementKind::Picture);
  back.SetBounds(0, 0, 1024, 768);
  back.afterPaint = [&](PixelView&) { ++painted; };
  ScreenElement& thumb = screen.Add("Image21", ElementKind::Picture);
  thumb.SetAutoSize(true);
  thumb.SetBounds(863, 178, 0, 0);
  thumb.SetPicture(Picture(10, 17, 0xFF112233u));
  screen.Compose();
  EXPECT_EQ(painted, 1);
  EXPECT_FALSE(screen.NeedsCompose());

  screen.Compose();
  EXPECT_TRUE(screen.LastDirty().empty());
  EXPECT_EQ(painted, 1);

  thumb.SetTop(300);
  screen.Compose();
  std::vector<Rect> dirty = screen.LastDirty();
  ASSERT_EQ(dirty.size(), 2u);
  EXPECT_EQ(dirty[0], (Rect{863, 178, 10, 17}));
  EXPECT_EQ(dirty[1], (Rect{863, 300, 10, 17}));
  EXPECT_EQ(screen.PixelAt(865, 180), screen.background);
  EXPECT_EQ(screen.PixelAt(865, 302), 0x112233u);

  // Showing a hover picture redraws exactly its rectangle.
  ScreenElement& lit = screen.Add("Image3", ElementKind::Picture);
  lit.Hide();
  lit.SetBounds(355, 108, 116, 34);
  screen.Compose();
  EXPECT_TRUE(screen.LastDirty().empty());  // a hidden element draws nothing
  lit.Show();
  screen.Compose();
  ASSERT_EQ(screen.LastDirty().size(), 1u);
  EXPECT_EQ(screen.LastDirty()[0], (Rect{355, 108, 116, 34}));
  // Setting the same state again changes nothing.
  lit.Show();
  thumb.SetTop(300);
  EXPECT_FALSE(screen.NeedsCompose());
}

TEST(Compositor, AfterPaintWorksOnFinishedPixelsBeneathLaterElements) {
  Screen screen;
  ScreenElement& back = screen.Add("Back", ElementKind::Picture);
  back.SetBounds(0, 0, 100, 100);
  back.SetPicture(Picture(100, 100, 0xFFC2C2C2u));
  ScreenElement& band = screen.Add("Band", ElementKind::Picture);  // no picture: skin shows
  band.SetBounds(10, 10, 30, 13);
  band.afterPaint = [](PixelView& v) {
    for (int y = -5; y < 20; ++y) {
      for (int x = -5; x < 40; ++x) {
        if (v.Inside(x, y) && (v.Get(x, y) & 0xFF) > 50) v.Set(x, y, 0xFF0000);
      }
    }
  };
  ScreenElement& cover = screen.Add("Cover", ElementKind::Picture);
  cover.SetBounds(30, 10, 5, 5);
  cover.SetPicture(Picture(5, 5, 0xFF0000FFu));
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(10, 10), 0xFF0000u);
  EXPECT_EQ(screen.PixelAt(39, 22), 0xFF0000u);
  EXPECT_EQ(screen.PixelAt(9, 10), 0xC2C2C2u);  // outside the band: untouched
  EXPECT_EQ(screen.PixelAt(10, 23), 0xC2C2C2u);
  EXPECT_EQ(screen.PixelAt(31, 11), 0x0000FFu);  // drawn above after the hook
  // A later redraw of part of the band keeps the effect there.
  cover.Hide();
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(31, 11), 0xFF0000u);
}

TEST(Compositor, TextElementsAutoSizeAndTransparency) {
  Screen screen;
  ScreenElement& back = screen.Add("Back", ElementKind::Picture);
  back.SetBounds(0, 0, 200, 100);
  back.SetPicture(Picture(200, 100, 0xFF204060u));
  ScreenElement& label = screen.Add("Label3", ElementKind::Text);
  label.SetBounds(40, 10, 0, 0);
  label.SetColour(0xC2C2C2);
  label.SetTransparent(true);
  label.SetAutoSize(true);
  label.SetText("Label3");
  EXPECT_EQ(label.Bounds(), (Rect{40, 10, 31, 13}));
  label.SetText("Label3\r\nLabel3 Label3\r\n");
  EXPECT_EQ(label.Bounds(), (Rect{40, 10, 31 + 3 + 31, 26}));  // final break: no line
  label.SetText("");
  EXPECT_EQ(label.Height(), 13);  // an empty label measures as one blank
  EXPECT_EQ(label.Width(), screen.Text().Measure(" ", label.GetFont()).width);
  label.SetText("Label3");
  screen.Compose();
  int text = 0, beneath = 0, other = 0;
  for (int y = 10; y < 23; ++y) {
    for (int x = 40; x < 71; ++x) {
      const std::uint32_t p = screen.PixelAt(x, y);
      p == 0xC2C2C2 ? ++text : p == 0x204060 ? ++beneath : ++other;
    }
  }
  EXPECT_GT(text, 40);
  EXPECT_GT(beneath, 200);  // transparent: the picture shows between the glyphs
  if (screen.Text().FacePath() == "/usr/share/wine/fonts/tahoma.ttf") {
    EXPECT_EQ(other, 0);  // 1-bit bitmaps at this size: two colours only
  }

  label.SetTransparent(false);
  label.background = 0x000000;
  label.Invalidate();
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(40, 10), 0x000000u);
  EXPECT_EQ(screen.PixelAt(39, 10), 0x204060u);

  // Right alignment keeps the right edge when the text grows.
  ScreenElement& right = screen.Add("Right", ElementKind::Text);
  right.SetAlign(Alignment::Right);
  right.SetBounds(100, 50, 31, 13);
  right.SetAutoSize(true);
  right.SetText("Label3Label3");
  EXPECT_EQ(right.Bounds(), (Rect{69, 50, 62, 13}));
}

TEST(Compositor, CentredTextLinesSitInTheMiddleOfAWiderElement) {
  Screen screen;
  ScreenElement& label = screen.Add("Label", ElementKind::Text);
  label.SetColour(0xFFFFFF);
  label.SetTransparent(true);
  label.SetAlign(Alignment::Center);
  label.SetBounds(0, 0, 131, 13);
  label.SetText("Label3");  // 31 wide: starts at (131 - 31) / 2 = 50
  screen.Compose();
  int minX = 1000, maxX = -1;
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 131; ++x) {
      if (screen.PixelAt(x, y) == 0xFFFFFF) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
    }
  }
  EXPECT_GE(minX, 50);
  EXPECT_LE(maxX, 80);
  EXPECT_LE(minX, 51);
}

}  // namespace
}  // namespace fw::ui

namespace fw::ui {
namespace {

TEST(Compositor, FailedLoadLeavesTheElementAsItWas) {
  Screen screen;
  ScreenElement& page = screen.Add("Image19", ElementKind::Picture);
  page.SetAutoSize(true);
  page.SetPicture(Picture(640, 900));
  const PicturePtr before = page.GetPicture();
  EXPECT_THROW(page.LoadFromFile("/nonexistent/folder/tidewell.png"), imaging::PictureError);
  EXPECT_EQ(page.GetPicture(), before);
  EXPECT_EQ(page.Bounds(), (Rect{0, 0, 640, 900}));
}

TEST(Compositor, MismatchedPictureIsRefused) {
  Screen screen;
  ScreenElement& e = screen.Add("Image8", ElementKind::Picture);
  Picture bad(10, 10);
  bad.pixels.resize(5);
  EXPECT_THROW(e.SetPicture(std::move(bad)), imaging::PictureError);
  EXPECT_EQ(e.GetPicture(), nullptr);
}

// A picture stored in bands: drawn where stored, at its true size and offset;
// bands that overlap, leave the picture or miscount the words are refused.
TEST(Compositor, PictureInBandsDrawsItsBandsAndBadBandsAreRefused) {
  Screen screen;
  ScreenElement& e = screen.Add("Image8", ElementKind::Picture);
  e.SetBounds(10, 20, 40, 30);
  e.SetCenter(true);
  // Centred in 40x30, picture pixel (x, y) lands at window (x - 20, y + 5).
  Picture banded;
  banded.width = 100;
  banded.height = 60;
  banded.bands = {{{30, 16, 4, 2}, 0}, {{40, 30, 3, 1}, 8}};
  for (std::uint32_t i = 1; i <= 11; ++i) banded.pixels.push_back(0xFF000000u | i);
  e.SetPicture(banded);
  screen.Compose();
  EXPECT_EQ(screen.PixelAt(31 - 20, 17 + 5), 6u);
  EXPECT_EQ(screen.PixelAt(42 - 20, 30 + 5), 11u);
  EXPECT_EQ(screen.PixelAt(35 - 20, 20 + 5), screen.background) << "nothing stored there";
  EXPECT_EQ(e.Width(), 40) << "the element keeps its size";

  struct Bad {
    const char* why;
    std::vector<imaging::PixelBand> bands;
  } bad[] = {
      {"overlapping", {{{0, 0, 4, 2}, 0}, {{3, 1, 1, 3}, 8}}},
      {"outside", {{{98, 0, 4, 2}, 0}, {{0, 10, 3, 1}, 8}}},
      {"offsets out of order", {{{0, 0, 4, 2}, 3}, {{0, 10, 3, 1}, 8}}},
      {"words miscounted", {{{0, 0, 4, 2}, 0}, {{0, 10, 2, 1}, 8}}},
  };
  for (const Bad& b : bad) {
    Picture picture = banded;
    picture.bands = b.bands;
    EXPECT_THROW(e.SetPicture(std::move(picture)), imaging::PictureError) << b.why;
  }
}

}  // namespace
}  // namespace fw::ui
