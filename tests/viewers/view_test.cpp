// The page view (scrolling, easing, thumb) and the picture view (fitting, stepping,
// full screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

class ViewTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }
  std::string AddPicture(const std::string& relative, int w, int h,
                         std::uint32_t fill = 0xFF808080u) {
    const fs::path p = folder_.Path() / relative;
    fs::create_directories(p.parent_path());
    picgen::RgbImage image(w, h, fill);
    // A marker at the picture's top-left pixel shows which part is in view.
    image.At(0, 0) = 0xFFFF0000u;
    picgen::WritePicture(p.string(), image);
    return p.string();
  }
  void Tick() { form_->window.AdvanceTime(100); }
};

TEST_F(ViewTest, WheelScrollsAThousandPixelPageToItsEnd) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  for (int i = 0; i < 9; ++i) f.window.Wheel(-1, 500, 400);
  EXPECT_EQ(f.Image19.Top(), -527);
  EXPECT_EQ(f.Image21.Top(), 618);
  EXPECT_EQ(f.PageTargetTop, -527);
  f.window.Wheel(1, 500, 400);
  EXPECT_EQ(f.Image19.Top(), -467);
}

TEST_F(ViewTest, ThumbDroppedEasesThePageTowardsItsTarget) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.PointerDown(ui::MouseButton::Left, 866, 180);  // on the page thumb
  ASSERT_TRUE(f.window.Dragging());
  f.window.PointerMove(845, 398);  // over the skin between the viewport and the bar
  f.window.PointerUp(ui::MouseButton::Left, 845, 398);
  EXPECT_EQ(f.Image21.Top(), 398);
  EXPECT_EQ(f.PageTargetTop, -264);
  EXPECT_EQ(f.Image19.Top(), 0) << "a drag moves only the target";
  std::vector<int> tops;
  for (int i = 0; i < 25; ++i) {
    Tick();
    tops.push_back(f.Image19.Top());
  }
  EXPECT_EQ((std::vector<int>(tops.begin(), tops.begin() + 4)),
            (std::vector<int>{-52, -94, -128, -155}));
  EXPECT_NE(tops[19], -260);
  EXPECT_EQ(tops[20], -260) << "reached after 21 ticks";
  EXPECT_EQ(tops[24], -260) << "stops once less than 5 pixels from the target";
  EXPECT_EQ(f.Image21.Top(), 398) << "the easing does not move the thumb";
}

TEST_F(ViewTest, HeldArrowsAndKeysGrowTheirStep) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 2000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.window.PointerDown(ui::MouseButton::Left, 865, 645);  // lower arrow hotspot
  for (int i = 0; i < 10; ++i) Tick();
  f.window.PointerUp(ui::MouseButton::Left, 865, 645);
  EXPECT_EQ(f.Image19.Top(), -65);
  EXPECT_EQ(f.PageTargetTop, -65);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -65) << "released: it stops at once, no easing follows";

  f.ShowPage(page);
  f.window.KeyDown(ui::vk::Down);
  for (int i = 0; i < 10; ++i) {
    Tick();
    f.window.KeyDown(ui::vk::Down);  // auto-repeat while held
  }
  f.window.KeyUp(ui::vk::Down);
  EXPECT_EQ(f.Image19.Top(), -55);

  // Pressed and released before the first tick: nothing moves.
  f.window.KeyDown(ui::vk::Up);
  f.window.AdvanceTime(50);
  f.window.KeyUp(ui::vk::Up);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -55);

  f.window.KeyDown(ui::vk::Next);
  f.window.KeyUp(ui::vk::Next);
  EXPECT_EQ(f.Image19.Top(), -265);
  f.window.KeyDown(ui::vk::Prior);
  f.window.KeyDown(ui::vk::Prior);
  f.window.KeyUp(ui::vk::Prior);
  EXPECT_EQ(f.Image19.Top(), 0);
}

TEST_F(ViewTest, PagesThatCannotMoveOrAreShort) {
  const std::string exact = AddPicture("MAG/ASCII/CAT/exact.png", 640, 473);
  const std::string shortPage = AddPicture("MAG/ASCII/CAT/short.png", 640, 300);
  app::TForm1& f = Create();
  f.ShowPage(exact);
  f.window.Wheel(-1, 500, 400);
  EXPECT_EQ(f.Image19.Top(), 0);
  EXPECT_EQ(f.Image21.Top(), 178);

  f.ShowPage(shortPage);
  f.window.Wheel(-1, 500, 400);
  EXPECT_EQ(f.Image19.Top(), 173) << "a short page rests on the viewport's bottom edge";
  EXPECT_EQ(f.Image21.Top(), 618);
  f.window.Wheel(1, 500, 400);
  EXPECT_EQ(f.Image19.Top(), 0);
}

TEST_F(ViewTest, InputWhileTheViewportIsHiddenDoesNothing) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 1000);
  app::TForm1& f = Create();
  f.ShowPage(page);
  f.Image3Click();  // MUSIC hides the viewport
  ASSERT_FALSE(f.Panel2.Visible());
  f.window.Wheel(-1, 500, 400);
  f.window.KeyDown(ui::vk::Next);
  f.Image7MouseDown(ui::MouseButton::Left, 1, 1);
  Tick();
  EXPECT_EQ(f.Image19.Top(), 0);
  EXPECT_FALSE(f.Timer1.Enabled());
}

TEST_F(ViewTest, InfoShowsTheStartPageAgain) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 1000);
  app::TForm1& f = Create();
  const int infoHeight = f.Image19.Height();
  f.ShowPage(page);
  f.Image4Click();
  f.SelectedIndex = 3;
  f.Image5Click();
  EXPECT_EQ(f.Section, app::SectionInfo);
  EXPECT_TRUE(f.Panel2.Visible());
  EXPECT_FALSE(f.Image23.Visible());
  EXPECT_EQ(f.Image19.Height(), infoHeight);
  EXPECT_EQ(f.Image21.Top(), 178);
  EXPECT_EQ(f.SelectedIndex, 3);
}

TEST_F(ViewTest, PicturesAreFittedIntoTheBox) {
  const std::string big = AddPicture("MAG/HIRES/CAT/a_big.png", 800, 600);
  const std::string small = AddPicture("MAG/HIRES/CAT/b_small.png", 320, 200);
  app::TForm1& f = Create();
  f.Image4Click();  // the viewport would cover the picture box
  f.ShowPicture(big);
  EXPECT_EQ(f.Image8.Bounds(), (ui::Rect{192, 184, 640, 473}));
  EXPECT_FALSE(f.Image8.Center());
  f.window.Compose();
  EXPECT_EQ(f.window.PixelAt(192, 184), 0xFF0000u) << "top-left part in view";

  f.ShowPicture(small);
  EXPECT_EQ(f.Image8.Bounds(), (ui::Rect{192, 184, 640, 473}));
  EXPECT_TRUE(f.Image8.Center());
  f.window.Compose();
  EXPECT_EQ(f.window.PixelAt(352, 320), 0xFF0000u) << "drawn at offset 160,136";

  f.ShowPicture(big);
  EXPECT_TRUE(f.Image8.Center()) << "centring stays on";
  f.window.Compose();
  EXPECT_NE(f.window.PixelAt(192, 184), 0xFF0000u) << "now its middle shows, from pixel 80,63";
}

TEST_F(ViewTest, ArrowKeysStepThroughTheCategoryAndWrap) {
  AddPicture("MAG/HIRES/CAT/a.png", 100, 100);
  AddPicture("MAG/HIRES/CAT/b.png", 200, 100);
  AddPicture("MAG/HIRES/CAT/c.png", 300, 100);
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  f.Label2MouseDown(ui::MouseButton::Left, 1, 2 * 13 + 1);  // c.png
  ASSERT_EQ(f.SelectedIndex, 2);
  ASSERT_TRUE(f.Image8.Visible());
  struct Step {
    int key, selected, width;
  } steps[] = {{ui::vk::Down, 0, 100}, {ui::vk::Up, 2, 300}, {ui::vk::Up, 1, 200}, {'A', 1, 200}};
  for (const Step& s : steps) {
    f.window.KeyDown(s.key);
    EXPECT_EQ(f.SelectedIndex, s.selected);
    EXPECT_EQ(f.Image8.GetPicture()->width, s.width);
  }
}

TEST_F(ViewTest, FullScreenShowsACopyUntilClicked) {
  AddPicture("MAG/HIRES/CAT/a.png", 1600, 1200);
  AddPicture("MAG/HIRES/CAT/b.png", 1024, 768);
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  f.Label2MouseDown(ui::MouseButton::Left, 1, 1);
  f.window.PointerMove(500, 400);
  f.window.PointerDown(ui::MouseButton::Left, 500, 400);
  f.window.PointerUp(ui::MouseButton::Left, 500, 400);
  ASSERT_TRUE(f.Panel1.Visible());
  EXPECT_EQ(f.Panel1.Bounds(), (ui::Rect{0, 0, 1024, 768}));
  EXPECT_EQ(f.Image18.GetPicture()->width, 1600);
  f.window.KeyDown(ui::vk::Down);  // steps the covered box, not the full-screen copy
  EXPECT_EQ(f.Image8.GetPicture()->width, 1024);
  EXPECT_EQ(f.Image18.GetPicture()->width, 1600);
  f.window.PointerDown(ui::MouseButton::Left, 10, 10);
  f.window.PointerUp(ui::MouseButton::Left, 10, 10);
  EXPECT_FALSE(f.Panel1.Visible());
}

// Pictures larger than anything the views show are decoded only where they can
// show, yet the box and full screen must look exactly as with a whole decode, and
// fitting and centring must see the true size.
TEST_F(ViewTest, LargePicturesShowWhatAWholeDecodeShows) {
  struct Case {
    const char* file;
    int width, height;
  } cases[] = {
      {"MAG/HIRES/CAT/photo.jpg", 1703, 1301},
      {"MAG/HIRES/CAT/photo.png", 1703, 1301},
      {"MAG/HIRES/CAT/flat.png", 1703, 1301},  // few colours: a palette file
      {"MAG/HIRES/CAT/photo.bmp", 1703, 1301},
      {"MAG/HIRES/CAT/wide.jpg", 1703, 301},  // shorter than the box: centred
  };
  const std::string small = AddPicture("MAG/HIRES/CAT/small.png", 320, 200);
  for (const Case& c : cases) {
    picgen::RgbImage image(c.width, c.height);
    const bool flat = std::string(c.file).find("flat") != std::string::npos;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        image.At(x, y) = flat ? picgen::Argb(x / 200 * 30, y / 200 * 40, 90)
                              : picgen::Argb(x & 255, y & 255, (x >> 8) * 32 + (y >> 8) * 4);
      }
    }
    picgen::WritePicture((folder_.Path() / c.file).string(), image);
  }
  app::TForm1& f = Create();
  f.Image4Click();
  for (const bool centred : {false, true}) {
    if (centred) f.ShowPicture(small);  // centring, once on, stays on
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (centred ? " centred" : " from the top-left"));
      const std::string path = (folder_.Path() / c.file).string();
      const auto whole = std::make_shared<const ui::Picture>(imaging::LoadPicture(path));
      f.ShowPicture(path);
      const ui::PicturePtr shown = f.Image8.GetPicture();
      EXPECT_EQ(shown->width, c.width);
      EXPECT_EQ(shown->height, c.height);
      EXPECT_FALSE(shown->Whole()) << "only the shown parts are decoded";
      // The box decodes its own part (a JPEG to whole blocks); full screen decodes
      // its own when opened.
      EXPECT_LE(shown->pixels.size(), 640u * (std::min(c.height, 473) + 32));
      EXPECT_EQ(f.Image8.Bounds(), (ui::Rect{192, 184, 640, 473}));
      EXPECT_EQ(f.Image8.Center(), centred || c.height < 473);
      f.window.Compose();
      const std::vector<std::uint32_t> box = f.window.Frame();
      f.Image8.SetPicture(whole);
      f.window.Compose();
      EXPECT_TRUE(f.window.Frame() == box) << "the box differs from a whole decode";

      f.ShowPicture(path);
      f.Image8Click();
      ASSERT_TRUE(f.Panel1.Visible());
      f.window.Compose();
      const std::vector<std::uint32_t> screen = f.window.Frame();
      f.Image18.SetPicture(whole);
      f.window.Compose();
      EXPECT_TRUE(f.window.Frame() == screen) << "full screen differs from a whole decode";
      f.Image18Click();
    }
  }
}

// Full screen decodes its part of a large picture when it opens, from the file;
// a file that has gone bad since is reported like a failed load, and full screen
// stays closed.
TEST_F(ViewTest, FullScreenOfAFileThatWentBadReportsItAndStaysClosed) {
  const std::string path = AddPicture("MAG/HIRES/CAT/big.png", 1703, 1301);
  app::TForm1& f = Create();
  f.Image4Click();
  f.ShowPicture(path);
  ASSERT_EQ(f.Image8.GetPicture()->width, 1703);
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a picture"; }
  f.window.PointerMove(500, 400);
  f.window.PointerDown(ui::MouseButton::Left, 500, 400);
  f.window.PointerUp(ui::MouseButton::Left, 500, 400);
  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr) << "the failed decode is reported";
  EXPECT_FALSE(f.Panel1.Visible());
  EXPECT_EQ(f.Image8.GetPicture()->width, 1703) << "the box keeps its picture";
}

TEST_F(ViewTest, AFileWithoutALoaderIsReportedAndTheViewKeepsItsPicture) {
  AddPicture("MAG/HIRES/CAT/a.png", 320, 200);
  folder_.AddFile("MAG/HIRES/CAT/b.txt", "hello");
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  f.Label2MouseDown(ui::MouseButton::Left, 1, 1);
  f.window.KeyDown(ui::vk::Down);
  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text, "Unknown picture file extension (.txt)");
  EXPECT_EQ(f.SelectedIndex, 1) << "the selection has already moved";
  EXPECT_EQ(f.Image8.Width(), 320) << "the previous picture, uncut, at its own size";
  EXPECT_TRUE(f.Image8.AutoSize());
}

}  // namespace
}  // namespace fw::test
