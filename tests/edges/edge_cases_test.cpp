// Edge cases of browsing, playing and viewing that users run into, driven through
// the window's own input where the delivery rules matter.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/scroll_math.h"
#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

class EdgeTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }
  // A picture whose pixel (x, y) encodes its position, so the frame tells which part shows.
  std::string AddPicture(const std::string& relative, int w, int h) {
    const fs::path p = folder_.Path() / relative;
    fs::create_directories(p.parent_path());
    picgen::RgbImage image(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.At(x, y) = Coded(x, y);
    picgen::WritePicture(p.string(), image);
    return p.string();
  }
  static std::uint32_t Coded(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>((x & 0x7FF) << 12 | (y & 0x7FF));
  }
  void AddTune(const std::string& category, const std::string& file, const std::string& title,
               int orders = 40) {
    folder_.AddFile(fs::path("MAG/MUSIC") / category / file, MakeTestModule(title, orders));
  }
  void AddFiles(const std::string& section, const std::string& category, int n) {
    for (int i = 0; i < n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      folder_.AddFile(fs::path("MAG") / section / category / name, "x");
    }
  }
  void Tick() { form_->window.AdvanceTime(100); }
  // Presses line `row` of the file list through the window.
  void PressLine(int row, int clicks = 1) {
    const ui::Rect r = form_->Label2.WindowRect();
    form_->window.PointerDown(ui::MouseButton::Left, r.left + 2, r.top + 13 * row + 4, clicks);
    form_->window.PointerUp(ui::MouseButton::Left, r.left + 2, r.top + 13 * row + 4);
  }
};

// ---- Music from the list and the transport.

TEST_F(EdgeTest, QuickDoubleClickOnNextAdvancesByOneEntry) {
  AddTune("A", "1.it", "one");
  AddTune("A", "2.it", "two");
  AddTune("A", "3.it", "three");
  app::TForm1& f = Create();
  MoveTo(600, 700);
  ASSERT_TRUE(f.Image14.Visible());
  f.window.PointerDown(ui::MouseButton::Left, 600, 700, 1);
  f.window.PointerUp(ui::MouseButton::Left, 600, 700);
  f.window.PointerDown(ui::MouseButton::Left, 600, 700, 2);
  f.window.PointerUp(ui::MouseButton::Left, 600, 700);
  EXPECT_EQ(f.Music.CurrentTrack, 1);
  EXPECT_EQ(f.Label3.Text(), "A - two");
}

TEST_F(EdgeTest, ModulesOpenedFromTheList) {
  AddTune("A", "1.it", "one");
  AddTune("A", "2.it", "two");
  AddTune("B", "3.it", "three");
  app::TForm1& f = Create();
  ASSERT_EQ(f.Music.PlaylistCount, 3);

  // Opening MUSIC does not interrupt the playing module.
  BassRenderForTest(4410);
  f.Image3Click();
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
  EXPECT_NE(BASS_ChannelGetPosition(f.MusicHandle), 0u);

  // A listed module with a playlist entry moves CurrentTrack to it.
  f.OpenCategory("A");
  PressLine(1);
  EXPECT_EQ(f.Label3.Text(), "A - two");
  EXPECT_EQ(f.Music.CurrentTrack, 1);
  EXPECT_EQ(f.SelectedIndex, 1);

  // Play restarts the module opened from the list.
  BassRenderForTest(4410 * 2);
  ASSERT_NE(BASS_ChannelGetPosition(f.MusicHandle), 0u);
  const HMUSIC opened = f.MusicHandle;
  f.Image11Click();
  EXPECT_EQ(f.MusicHandle, opened);
  EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), 0u);

  // A double click on a line opens its module twice: it starts over.
  BassRenderForTest(4410 * 2);
  PressLine(0, 1);
  BassRenderForTest(4410);
  PressLine(0, 2);
  EXPECT_EQ(BASS_ChannelGetPosition(f.MusicHandle), 0u);
  EXPECT_EQ(f.Music.CurrentTrack, 0);

  // After Stop, a module from the list plays but the advance stays off.
  f.Image13Click();
  PressLine(1);
  EXPECT_EQ(BASS_ChannelIsActive(f.MusicHandle), kBassActivePlaying);
  EXPECT_EQ(f.AutoAdvance, 0);
}

TEST_F(EdgeTest, AModuleAddedAfterStartUpPlaysButLeavesCurrentTrack) {
  AddTune("A", "1.it", "one");
  AddTune("B", "2.it", "two");
  app::TForm1& f = Create();
  AddTune("A", "0new.it", "new");  // lists first in A
  f.Image3Click();
  f.OpenCategory("A");
  ASSERT_EQ(f.FileList.Count(), 2);
  f.Image14Click();  // entry 1
  PressLine(0);
  EXPECT_EQ(f.Label3.Text(), "A - new");
  EXPECT_EQ(f.Music.CurrentTrack, 1);
  f.Image14Click();
  EXPECT_EQ(f.Music.CurrentTrack, 0) << "Next continues from the playlist position";
}

// ---- File list.

TEST_F(EdgeTest, AnotherCategoryKeepsTheSelectionIndexPaintedRed) {
  AddFiles("ASCII", "AAA", 5);
  AddFiles("ASCII", "BBB", 5);
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("AAA");
  PressLine(3);
  ASSERT_EQ(f.HighlightedRow(), 3);
  f.Image23.Show();  // the category picture, hidden by the opened file
  f.OpenCategory("BBB");
  EXPECT_EQ(f.SelectedIndex, 3);
  EXPECT_EQ(f.HighlightedRow(), 3);
}

TEST_F(EdgeTest, ShortListsDoNotScrollAndHiddenListsIgnoreTheArrows) {
  AddFiles("ASCII", "CAT", 10);
  app::TForm1& f = Create();
  f.Image2Click();
  // Hidden list: the arrow presses do nothing.
  f.window.PointerDown(ui::MouseButton::Left, 1005, 280);
  EXPECT_FALSE(f.Timer3.Enabled());
  f.window.PointerUp(ui::MouseButton::Left, 1005, 280);

  f.OpenCategory("CAT");
  f.window.PointerDown(ui::MouseButton::Left, 1005, 280);
  f.window.AdvanceTime(500);
  f.window.PointerUp(ui::MouseButton::Left, 1005, 280);
  EXPECT_EQ(f.ListTop, 0);
  EXPECT_EQ(f.Image24.Top(), 166);
  // Dragging the thumb: it does not move.
  f.window.PointerDown(ui::MouseButton::Left, 1008, 170);
  f.window.PointerMove(990, 230);
  f.window.PointerMove(1008, 190);
  f.window.PointerUp(ui::MouseButton::Left, 1008, 190);
  EXPECT_EQ(f.Image24.Top(), 166);
  EXPECT_EQ(f.ListTop, 0);
}

TEST_F(EdgeTest, PageThumbDraggedOverItselfAndByTheListThumb) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 64, 1000);
  AddFiles("ASCII", "CAT", 20);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.PointerDown(ui::MouseButton::Left, 866, 180);  // thumb top 178, y 2 within it
  ASSERT_TRUE(f.window.Dragging());
  f.window.PointerMove(866, 190);  // y 12 within the thumb: v = 190 + 12
  EXPECT_EQ(f.Image21.Top(), 202);
  f.window.PointerUp(ui::MouseButton::Left, 866, 190);

  // The list thumb over the page thumb moves the page thumb and its target.
  f.Image3Click();
  f.Image2Click();
  f.OpenCategory("CAT");
  f.ShowPage(page);  // the list stays shown beside the page
  ASSERT_TRUE(f.Label2.Visible());
  f.window.PointerDown(ui::MouseButton::Left, 1008, 170);
  // Coming onto the page thumb gives it "entered" and then "moved" at the same
  // point: the first moves it down by twice the offset, the second back again.
  f.window.PointerMove(866, 188);
  EXPECT_EQ(f.Image21.Top(), 178);
  f.window.PointerMove(866, 188 + 1);  // y 11 within it: v = 189 + 11
  EXPECT_EQ(f.Image21.Top(), 200);
  EXPECT_EQ(f.PageTargetTop, app::PageTargetForThumb(200, 527));
  f.window.KeyDown(ui::vk::Escape);
}

// ---- Opening files of the ASCII and HIRES sections.

TEST_F(EdgeTest, AsciiFilesByTheirNameEnding) {
  const std::string page = AddPicture("MAG/ASCII/CAT/b.png", 64, 600);
  AddPicture("MAG/ASCII/CAT/c.PNG", 64, 700);
  folder_.AddFile("MAG/ASCII/CAT/a.txt", "text");
  folder_.AddFile("MAG/ASCII/CAT/xpng", "not a picture");
  app::TForm1& f = Create();
  f.Image2Click();
  f.OpenCategory("CAT");  // a.txt, b.png, c.PNG, xpng
  PressLine(1);
  ASSERT_EQ(f.Image19.Height(), 600);
  f.window.Wheel(-1, 500, 400);

  PressLine(0);  // a.txt: nothing opens, the page stays where it was
  EXPECT_EQ(f.SelectedIndex, 0);
  EXPECT_EQ(f.Image19.Height(), 600);
  EXPECT_EQ(f.Image19.Top(), -60);

  PressLine(2);  // upper-case PNG opens as a page
  EXPECT_EQ(f.Image19.Height(), 700);
  EXPECT_EQ(f.SelectedIndex, 2);

  f.Image2Click();
  f.OpenCategory("CAT");
  PressLine(3);  // xpng is tried as a page and fails for want of an extension
  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, "Unknown picture file extension (.)");
  EXPECT_FALSE(f.Image23.Visible());
  EXPECT_EQ(f.SelectedIndex, app::NoSelection) << "a failed load does not move the selection";
}

TEST_F(EdgeTest, LargePicturesShowTheirMiddleOnceCentringIsOn) {
  AddPicture("MAG/HIRES/CAT/a.png", 320, 200);
  AddPicture("MAG/HIRES/CAT/b.png", 800, 600);
  AddPicture("MAG/HIRES/CAT/c.png", 1024, 768);
  AddPicture("MAG/HIRES/CAT/d.png", 1600, 1200);
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  PressLine(0);
  PressLine(1);
  f.window.Compose();
  EXPECT_EQ(f.window.PixelAt(192, 184), Coded(80, 63) & 0xFFFFFF);
  EXPECT_EQ(f.window.PixelAt(192 + 639, 184 + 472), Coded(80 + 639, 63 + 472) & 0xFFFFFF);

  struct Case {
    int line, ox, oy;
  } cases[] = {{2, 0, 0}, {3, 288, 216}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    f.window.KeyDown(ui::vk::Down);
    f.window.PointerMove(500, 400);
    f.window.PointerDown(ui::MouseButton::Left, 500, 400);
    f.window.PointerUp(ui::MouseButton::Left, 500, 400);
    ASSERT_TRUE(f.Panel1.Visible());
    f.window.Compose();
    for (auto [x, y] : {std::pair{0, 0}, std::pair{1023, 767}, std::pair{512, 300}}) {
      EXPECT_EQ(f.window.PixelAt(x, y), Coded(x + c.ox, y + c.oy) & 0xFFFFFF) << x << "," << y;
    }
    f.window.PointerDown(ui::MouseButton::Left, 5, 5);
    f.window.PointerUp(ui::MouseButton::Left, 5, 5);
    ASSERT_FALSE(f.Panel1.Visible());
  }
}

// ---- Page view.

TEST_F(EdgeTest, HeldKeyKeepsMovingTheHiddenPageUntilReleased) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 64, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.KeyDown(ui::vk::Down);
  Tick();
  f.Image3Click();  // MUSIC hides the viewport while the key is held
  ASSERT_FALSE(f.Panel2.Visible());
  EXPECT_EQ(f.Image21.Top(), 178);
  f.window.KeyDown(ui::vk::Down);  // auto-repeat
  Tick();
  Tick();
  EXPECT_EQ(f.Image19.Top(), -6);
  EXPECT_EQ(f.Image21.Top(), app::PageThumbForTop(-6, 527));
  f.window.KeyUp(ui::vk::Down);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -6);
}

TEST_F(EdgeTest, ArrowPressReleasedBeforeTheFirstTickDoesNotMove) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 64, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.PointerDown(ui::MouseButton::Left, 865, 645);
  f.window.AdvanceTime(60);
  f.window.PointerUp(ui::MouseButton::Left, 865, 645);
  f.window.AdvanceTime(500);
  EXPECT_EQ(f.Image19.Top(), 0);
}

TEST_F(EdgeTest, AnyKeyStopsTheEasingWhereThePageIs) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 64, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.PointerDown(ui::MouseButton::Left, 866, 180);
  f.window.PointerMove(845, 398);
  f.window.PointerUp(ui::MouseButton::Left, 845, 398);
  ASSERT_EQ(f.PageTargetTop, -264);
  Tick();
  Tick();
  ASSERT_EQ(f.Image19.Top(), -94);
  f.window.KeyDown(ui::vk::Shift);
  EXPECT_EQ(f.PageTargetTop, -94);
  f.window.KeyUp(ui::vk::Shift);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -94);
}

TEST_F(EdgeTest, FailedPageLoads) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 64, 1000);
  app::TForm1& f = Create();

  // ShowPage: thumb, target and the previous page's top are already reset.
  f.ShowPage(page);
  for (int i = 0; i < 3; ++i) f.window.Wheel(-1, 500, 400);
  ASSERT_EQ(f.Image19.Top(), -180);
  f.window.Guard([&] { f.ShowPage(folder_.Folder() + "MAG/ASCII/CAT/missing.png"); });
  ASSERT_NE(f.window.CurrentDialog(), nullptr);
  f.window.DismissDialog();
  EXPECT_EQ(f.Image19.Top(), 0);
  EXPECT_EQ(f.Image19.Height(), 1000);
  EXPECT_EQ(f.Image21.Top(), 178);
  EXPECT_EQ(f.PageTargetTop, 0);
  Tick();
  EXPECT_EQ(f.Image19.Top(), 0);

  // INFO: the reset comes after the load, so the page eases back to its old target.
  for (int i = 0; i < 3; ++i) f.window.Wheel(-1, 500, 400);
  const int thumb = f.Image21.Top();
  fs::remove(folder_.Path() / "tidewell.png");
  f.window.Guard([&] { f.Image5Click(); });
  ASSERT_NE(f.window.CurrentDialog(), nullptr);
  EXPECT_EQ(f.Image19.Top(), 0);
  EXPECT_EQ(f.Image21.Top(), thumb);
  EXPECT_EQ(f.PageTargetTop, -180);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -36);
  EXPECT_TRUE(f.Image19.Visible());
}

}  // namespace
}  // namespace fw::test
