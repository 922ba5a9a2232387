// The window: start state, start-up sequence and its failures, display mode, close.
#include <gtest/gtest.h>

#include "tests/app/form_fixture.h"

namespace fw::test {
namespace {

using ui::ScreenElement;

TEST_F(FormTest, StartStateShowsOnlyTheSkinTitleViewportAndThumbs) {
  folder_.AddStartPage();
  app::TForm1& f = Create();
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);

  // Elements that draw something at start: the skin, the title line, the viewport
  // (with the start page) and the two thumbs. The hotspots are shown but empty.
  std::vector<std::string> drawing;
  // Only elements without a parent are collected, so the start page inside the viewport panel is
  // not listed by itself. A panel counts as drawing even without a picture.
  for (const auto& e : f.window.Elements()) {
    if (!e->Showing()) continue;
    const bool draws = e->Kind() == ui::ElementKind::Panel || e->GetPicture() ||
                       (e->Kind() == ui::ElementKind::Text && !e->Text().empty());
    if (draws && !e->Parent()) drawing.push_back(e->Name());
  }
  EXPECT_EQ(drawing,
            (std::vector<std::string>{"Image1", "Label3", "Image21", "Image24", "Panel2"}));
  for (ScreenElement* hotspot : {&f.Image6, &f.Image7, &f.Image15, &f.Image16, &f.Image17}) {
    EXPECT_TRUE(hotspot->Visible()) << hotspot->Name();
    EXPECT_FALSE(hotspot->GetPicture()) << hotspot->Name();
  }
  // The folder holds no music, so StartAudio returns before ShowTitle and the label keeps its
  // initial text.
  EXPECT_EQ(f.Label3.Text(), "Label3");
  EXPECT_EQ(f.SelectedIndex, app::NoSelection);
  EXPECT_EQ(f.AutoAdvance, 1);
  EXPECT_TRUE(f.Image19.Visible());
  EXPECT_EQ(f.Image19.Left(), 0);
  EXPECT_EQ(f.Image19.Top(), 0);
  // 473 is the viewport's height, so a taller page has something to scroll.
  EXPECT_GT(f.Image19.Height(), 473) << "the sample start page scrolls";
  EXPECT_EQ(f.window.caption, "Fernwick 2005");
  EXPECT_EQ(f.window.title, "Fernwick");
}

TEST_F(FormTest, CompiledInPicturesHaveTheirDesignedSizes) {
  folder_.AddStartPage();
  app::TForm1& f = Create();
  struct Case {
    ScreenElement* e;
    int left, top, width, height;
  } cases[] = {
      {&f.Image1, 0, 0, 1024, 768},    {&f.Image2, 242, 108, 113, 34},
      {&f.Image3, 355, 108, 116, 34},  {&f.Image4, 471, 108, 114, 34},
      {&f.Image5, 585, 108, 107, 34},  {&f.Image9, 0, 613, 97, 84},
      {&f.Image10, 390, 694, 52, 26},  {&f.Image11, 442, 694, 47, 26},
      {&f.Image12, 489, 694, 47, 26},  {&f.Image13, 536, 694, 47, 26},
      {&f.Image14, 583, 694, 52, 26},  {&f.Image20, 905, 287, 69, 23},
      {&f.Image21, 863, 178, 10, 17},  {&f.Image22, 8, 8, 415, 16},
      {&f.Image24, 1004, 166, 10, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e->Name());
    ASSERT_TRUE(c.e->GetPicture());
    // The picture and the element's rectangle are held to the same size separately, so a picture
    // of the wrong size fails even when the layout is right.
    EXPECT_EQ(c.e->GetPicture()->width, c.width);
    EXPECT_EQ(c.e->GetPicture()->height, c.height);
    EXPECT_EQ(c.e->Bounds(), (ui::Rect{c.left, c.top, c.width, c.height}));
  }
}

// The frame equals `picture` drawn at window position (left, top), pixel for pixel.
::testing::AssertionResult FrameShows(ui::Screen& window, const ui::Picture& picture, int left,
                                      int top) {
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The mask drops the picture's top byte, because the frame's pixels are compared as 24-bit
      // colours. The first differing pixel ends the comparison and is reported in window
      // coordinates.
      const std::uint32_t want = picture.At(x, y) & 0xFFFFFF;
      const std::uint32_t got = window.PixelAt(left + x, top + y);
      if (got != want) {
        return ::testing::AssertionFailure() << "pixel " << left + x << "," << top + y << " is "
                                             << std::hex << got << ", expected " << want;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(FormTest, StartFrameIsTheSkinWithThePageTitleAndThumbs) {
  folder_.AddStartPage();
  app::TForm1& f = Create();
  f.window.Compose();
  const ui::Picture& skin = *f.Image1.GetPicture();
  const ui::Picture& page = *f.Image19.GetPicture();
  const ui::Picture& knob = *f.Image21.GetPicture();
  // Skin outside every other element, e.g. the logo and the rabbit.
  for (auto [x, y] :
       {std::pair{500, 40}, std::pair{40, 650}, std::pair{1000, 760}, std::pair{300, 120}}) {
    EXPECT_EQ(f.window.PixelAt(x, y), skin.At(x, y) & 0xFFFFFF) << x << "," << y;
  }
  // The viewport shows the top of the start page.
  ui::Picture top(640, 473);
  // Columns to the right of the page are expected to be black: with a page 600 wide, x from 600 to
  // 639. Rows need no such check, because the start page is taller than 473.
  for (int y = 0; y < 473; ++y)
    for (int x = 0; x < 640; ++x) top.At(x, y) = x < page.width ? page.At(x, y) : 0xFF000000u;
  EXPECT_TRUE(FrameShows(f.window, top, 192, 184));
  // One knob picture is compared at both places, so the two thumbs must look the same.
  EXPECT_TRUE(FrameShows(f.window, knob, 863, 178));
  EXPECT_TRUE(FrameShows(f.window, knob, 1004, 166));
  // The title line's light text stands on the skin.
  int light = 0;
  const ui::Rect title = f.Label3.WindowRect();
  // Pixels of exactly the text colour are counted. The limit of 20 is a floor, so the test does
  // not depend on the precise shape of the letters.
  for (int y = title.top; y < title.Bottom(); ++y)
    for (int x = title.left; x < title.Right(); ++x) light += f.window.PixelAt(x, y) == 0xC2C2C2;
  EXPECT_GT(light, 20);
}

TEST_F(FormTest, LitButtonsCoverTheirPaintedButtonsExactly) {
  folder_.AddStartPage();
  app::TForm1& f = Create();
  for (ScreenElement* button : {&f.Image2, &f.Image3, &f.Image4, &f.Image5, &f.Image9, &f.Image10,
                                &f.Image11, &f.Image12, &f.Image13, &f.Image14}) {
    SCOPED_TRACE(button->Name());
    // Aims at the button's centre: for Image2 that is 242 + 113 / 2 = 298 and 108 + 34 / 2 = 125.
    // The button is still hidden then, so the background receives the move and lights it.
    MoveTo(button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    ASSERT_TRUE(button->Visible());
    f.window.Compose();
    EXPECT_TRUE(FrameShows(f.window, *button->GetPicture(), button->Left(), button->Top()));
    // This point lies outside all ten buttons, so the lit one must go out. The frame is composed
    // again before the skin is checked 3 pixels inside the button's corner.
    MoveTo(150, 600);
    f.window.Compose();
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(f.window.PixelAt(button->Left() + 3, button->Top() + 3),
              f.Image1.GetPicture()->At(button->Left() + 3, button->Top() + 3) & 0xFFFFFF);
  }
}

TEST_F(FormTest, MissingStartPageIsReportedAndSkipsTheRestOfStartUp) {
  // A module is there, but the playlist must not be built after the failure.
  folder_.AddFile("MAG/MUSIC/CAT/a.mod", "not a module");
  app::TForm1& f = Create();

  const ui::Dialog* box = f.window.CurrentDialog();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, ui::Dialog::Kind::Error);
  EXPECT_EQ(box->title, "Fernwick");
  EXPECT_EQ(box->text, "Cannot open file " + folder_.Folder() + "tidewell.png.");
  EXPECT_EQ(f.Music.PlaylistCount, 0);
  EXPECT_EQ(f.Label3.Text(), "Label3");
  EXPECT_EQ(f.MusicHandle, 0u);
  // This shows that StartAudio was not reached: it initialises the library before looking at the
  // playlist, so an empty playlist alone would not keep audio from becoming ready.
  EXPECT_FALSE(f.AudioReady());

  // The window still opens, switches the display, and the rabbit still exits.
  f.FormShow();
  f.window.DismissDialog();
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);
  // The move has to come before the click. While the rabbit is hidden, a click on its area goes to
  // the skin and closes nothing.
  f.Image1MouseMove(40, 650);
  ASSERT_TRUE(f.Image9.Visible());
  Click(40, 650);
  EXPECT_TRUE(f.window.Closed());
  // The last display call restores the mode that FakeDisplay reports by default.
  EXPECT_EQ(display_.calls.back(), "SetDisplayMode(1920,1080,60)");
}

TEST_F(FormTest, DisplayIsSavedSwitchedPlacedAndRestoredInOrder) {
  struct Case {
    int refresh;
    bool byRabbit;
  } cases[] = {{60, true}, {75, false}, {0, true}, {0, false}};
  // A refresh rate of 0 must be passed on unchanged, both when switching and when restoring. Each
  // rate of the display is paired with a way of closing, and both ways must give the same calls.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "refresh " << c.refresh << (c.byRabbit ? " rabbit" : " close"));
    // The previous form holds a pointer to display_, so it is destroyed before the record is
    // replaced and cannot add calls to the new one. Create alone would build the new form before
    // releasing the old.
    form_.reset();
    display_ = FakeDisplay{};
    display_.refresh = c.refresh;
    folder_.AddStartPage();
    app::TForm1& f = Create();
    f.FormShow();
    if (c.byRabbit) {
      f.Image1MouseMove(40, 650);
      Click(40, 650);
    } else {
      f.window.Close();  // the platform's own close command
    }
    const std::string r = std::to_string(c.refresh);
    // Comparing the whole list fixes the order and rules out extra calls: the original size and
    // rate are read before the switch, and the mode is restored exactly once.
    EXPECT_EQ(display_.calls, (std::vector<std::string>{
                                  "ScreenWidth", "ScreenHeight", "RefreshRate",
                                  "SetDisplayMode(1024,768," + r + ")", "PlaceWindow(0,0,1024,768)",
                                  "SetDisplayMode(1920,1080," + r + ")"}));
    EXPECT_TRUE(f.window.Closed());
  }
}

}  // namespace
}  // namespace fw::test
