// The page view (scrolling, easing, thumb) and the picture view (fitting, stepping,
// full screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"
#include "viewers/picture_parts.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Tests write their picture files into the fixture's folder with AddPicture, then call Create()
// and work on the form it returns. Tick() goes through form_, so it needs Create() first. It
// advances 100 ms, which the scrolling tests count as one step of the page's movement.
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
    // The file format follows from the extension in the path, so the same kind of call also
    // produces the JPEG and BMP files further down.
    picgen::WritePicture(p.string(), image);
    return p.string();
  }
  void Tick() { form_->window.AdvanceTime(100); }
};

// The viewport is 473 pixels high, so a 1000-pixel page can move up by 1000 - 473 = 527. A wheel
// notch moves 60: eight reach -480 and the ninth is cut from -540 to -527. One notch back gives
// -467. The thumb's top runs from 178 to 618 over the same range.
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
  // The thumb has travelled 398 - 178 = 220 of its 440 pixels, which is half. Half of the page's
  // 527 is 263.5, rounded to 264.
  EXPECT_EQ(f.PageTargetTop, -264);
  EXPECT_EQ(f.Image19.Top(), 0) << "a drag moves only the target";
  std::vector<int> tops;
  for (int i = 0; i < 25; ++i) {
    Tick();
    tops.push_back(f.Image19.Top());
  }
  // Each tick covers a fifth of the remaining distance, rounded down: 264 / 5 gives 52, then 212 /
  // 5 gives 42 for -94, then 170 / 5 gives 34 for -128. At -260 the remaining 4 pixels divide to
  // 0, so the page rests there and does not reach -264.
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
  // 65 pixels in ten ticks fits steps that grow by one from 2 to 11. The 55 pixels for the held
  // key below fit steps from 1 to 10.
  EXPECT_EQ(f.Image19.Top(), -65);
  EXPECT_EQ(f.PageTargetTop, -65);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -65) << "released: it stops at once, no easing follows";

  // Showing the page again puts it back at the top, so the key's distance is counted from 0. The
  // repeated KeyDown calls in the loop must not restart the growth of the step.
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
  // Half a tick passes, so the key is released before its first step falls due.
  f.window.AdvanceTime(50);
  f.window.KeyUp(ui::vk::Up);
  Tick();
  EXPECT_EQ(f.Image19.Top(), -55);

  // The page keys act on KeyDown without waiting for a tick. One press moves 210 pixels, from -55
  // to -265. Of the two Prior presses, the first returns to -55 and the second is stopped at 0.
  f.window.KeyDown(ui::vk::Next);
  f.window.KeyUp(ui::vk::Next);
  EXPECT_EQ(f.Image19.Top(), -265);
  f.window.KeyDown(ui::vk::Prior);
  f.window.KeyDown(ui::vk::Prior);
  f.window.KeyUp(ui::vk::Prior);
  EXPECT_EQ(f.Image19.Top(), 0);
}

// The lowest position of a page is 473 minus its height. That is 0 for the exact page, which
// therefore cannot move, and +173 for the 300-pixel page, so scrolling down pushes the short page
// downwards. Scrolling up brings it back to 0.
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
  // Calling the handler directly bypasses the window's hit testing, so the form itself has to
  // ignore the press. Timer1 staying off shows that no held scrolling was started.
  f.Image7MouseDown(ui::MouseButton::Left, 1, 1);
  Tick();
  EXPECT_EQ(f.Image19.Top(), 0);
  EXPECT_FALSE(f.Timer1.Enabled());
}

TEST_F(ViewTest, InfoShowsTheStartPageAgain) {
  const std::string page = AddPicture("MAG/ASCII/CAT/page.png", 640, 1000);
  app::TForm1& f = Create();
  // Taken while the start page is still showing, before ShowPage replaces it, so that the height
  // can be recognised when the page returns.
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
  // The marker is written with full alpha as 0xFFFF0000, while PixelAt gives the colour without
  // alpha.
  EXPECT_EQ(f.window.PixelAt(192, 184), 0xFF0000u) << "top-left part in view";

  f.ShowPicture(small);
  EXPECT_EQ(f.Image8.Bounds(), (ui::Rect{192, 184, 640, 473}));
  EXPECT_TRUE(f.Image8.Center());
  f.window.Compose();
  // The offset is (640 - 320) / 2 = 160 and (473 - 200) / 2 = 136, rounded down. Added to the
  // box's corner at 192,184 this gives 352,320.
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
  // List rows are 13 pixels high, so y = 2 * 13 + 1 falls just inside the third row. The three
  // files have different widths, which lets the steps below tell which one was loaded.
  f.Label2MouseDown(ui::MouseButton::Left, 1, 2 * 13 + 1);  // c.png
  ASSERT_EQ(f.SelectedIndex, 2);
  ASSERT_TRUE(f.Image8.Visible());
  // From index 2 Down wraps to 0, and Up from there wraps back to 2. A key that does not step,
  // such as 'A', leaves the selection alone.
  struct Step {
    int key, selected, width;
  } steps[] = {{ui::vk::Down, 0, 100}, {ui::vk::Up, 2, 300}, {ui::vk::Up, 1, 200}, {'A', 1, 200}};
  for (const Step& s : steps) {
    f.window.KeyDown(s.key);
    EXPECT_EQ(f.SelectedIndex, s.selected);
    EXPECT_EQ(f.Image8.GetPicture()->width, s.width);
  }
}

// 666 is an index like any other for the picture keys: in a category of 700 files every
// file is reached and each key loads the picture of the index it leaves.
TEST_F(ViewTest, ArrowKeysReachEveryFileOfSevenHundred) {
  for (int i = 0; i < 700; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "MAG/HIRES/CAT/%03d.png", i);
    // Width and height together encode the index: file 665 is 1 x 96 and file 666 is 2 x 96. No
    // two files share a size, so a picture loaded from the wrong index is noticed. The three-digit
    // names keep name order equal to number order.
    AddPicture(name, 1 + i % 7, 1 + i / 7);
  }
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  // With 660 as the first visible row, a press on the sixth row selects 665, so the steps start
  // right beside 666 without stepping there from the top.
  f.ListTop = 660;
  f.FillFileList();
  f.Label2MouseDown(ui::MouseButton::Left, 1, 5 * 13 + 1);
  ASSERT_EQ(f.SelectedIndex, 665);
  struct Step {
    int key, selected;
  } steps[] = {{ui::vk::Down, 666}, {'A', 666},          {ui::vk::Down, 667},
               {ui::vk::Up, 666},   {ui::vk::Up, 665},   {ui::vk::Down, 666},
               {ui::vk::Down, 667}, {ui::vk::Down, 668}};
  for (const Step& s : steps) {
    f.Image8.SetPicture(ui::PicturePtr{});  // so each step shows that it loaded a picture
    f.window.KeyDown(s.key);
    SCOPED_TRACE(s.selected);
    EXPECT_EQ(f.SelectedIndex, s.selected);
    ASSERT_NE(f.Image8.GetPicture(), nullptr);
    EXPECT_EQ(f.Image8.GetPicture()->width, 1 + s.selected % 7);
    EXPECT_EQ(f.Image8.GetPicture()->height, 1 + s.selected / 7);
  }
  EXPECT_EQ(f.window.CurrentDialog(), nullptr);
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
  // wide.jpg has to stay last. Its height is below 473, which turns centring on, and centring then
  // stays on. A taller case placed after it in the first round would be centred while the check
  // below expects it not to be.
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
        // The flat picture has 9 x 7 = 63 colours, few enough for a palette of 256. In the other
        // pattern the first two components repeat every 256 pixels, and the third differs from one
        // 256-pixel tile to the next, so a part taken from a wrong tile shows too.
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

      // The comparison above left the whole decode in the box. Loading again brings back the
      // partly decoded picture, so that full screen is opened from it.
      f.ShowPicture(path);
      f.Image8Click();
      ASSERT_TRUE(f.Panel1.Visible());
      f.window.Compose();
      const std::vector<std::uint32_t> screen = f.window.Frame();
      f.Image18.SetPicture(whole);
      f.window.Compose();
      EXPECT_TRUE(f.window.Frame() == screen) << "full screen differs from a whole decode";
      // Closes full screen, which would otherwise cover the box when the next case composes its
      // frame.
      f.Image18Click();
    }
  }
}

// A photo-like picture: every pixel differs from its neighbours, so a part drawn
// from the wrong place shows.
void WritePattern(const fs::path& path, int width, int height, int seed) {
  // The seed shifts the colours, so files written to the same path for different cases differ and
  // a picture left from an earlier case is noticed. The third component stays below 256 for the
  // sizes and seeds used here: at most 128 + 28 + 22 for the cases.
  picgen::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.At(x, y) = picgen::Argb((x + seed) & 255, y & 255, (x >> 8) * 32 + (y >> 8) * 4 + seed);
    }
  }
  picgen::WritePicture(path.string(), image);
}

// A file that cannot be opened gives an empty vector and no error.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // next read sees the complete file.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The bitwise CRC-32 that PNG chunks use. The term 0u - (crc & 1) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in just for set bits, without a branch.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Lays the compressed data out in 64 IDAT chunks and spoils the checksum of the
// one that starts at about `fraction` of it: a decoder that reads past that chunk
// refuses the file, one that stops above it never sees the damage.
void DamageIdatAt(std::vector<std::uint8_t>* png, double fraction) {
  std::vector<std::uint8_t> data, head, tail;
  // A PNG is an 8-byte signature followed by chunks of a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte checksum, hence 12 bytes besides the data. The length is not checked
  // against the end of the buffer, so the input must be a well-formed file.
  for (std::size_t pos = 8; pos + 12 <= png->size();) {
    const std::uint8_t* p = png->data() + pos;
    const std::size_t length = std::size_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3];
    const std::uint8_t* end = p + 12 + length;
    if (std::equal(p + 4, p + 8, "IDAT")) {
      data.insert(data.end(), p + 8, p + 8 + length);
    } else {
      // Chunks before the first IDAT go to the head and later ones to the tail. This keeps the
      // order PNG demands, with IHDR and any palette before the data and IEND last. They are
      // copied with their own checksums.
      std::vector<std::uint8_t>& around = data.empty() ? head : tail;
      around.insert(around.end(), p, end);
    }
    pos += 12 + length;
  }
  std::vector<std::uint8_t> out(png->begin(), png->begin() + 8);
  out.insert(out.end(), head.begin(), head.end());
  // Rounded up, so there are at most 64 chunks: 1000 bytes give a step of 16 and 63 chunks, the
  // last holding 8 bytes.
  const std::size_t step = (data.size() + 63) / 64;
  bool spoilt = false;
  for (std::size_t start = 0; start < data.size(); start += step) {
    const std::size_t length = std::min(step, data.size() - start);
    const std::size_t at = out.size();
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    out.insert(out.end(), data.begin() + static_cast<long>(start),
               data.begin() + static_cast<long>(start + length));
    // The checksum covers the type and the data but not the length field, so it starts 4 bytes
    // into the chunk and spans length + 4 bytes.
    std::uint32_t crc = Crc32(&out[at + 4], length + 4);
    // Spoils the first chunk that starts at or after the fraction. With 1000 bytes and 0.65 that
    // is the one at 656. If no chunk starts that late, nothing is spoilt.
    if (!spoilt && start >= fraction * static_cast<double>(data.size())) {
      crc ^= 0xFF;
      spoilt = true;
    }
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(crc >> shift));
  }
  out.insert(out.end(), tail.begin(), tail.end());
  *png = std::move(out);
}

// The box holds the picture its load brought: a failed step shows it uncut from
// the box's top-left, and full screen opens on its middle whatever became of the
// file since. Each frame is compared with one drawn from a whole decode. Only
// damage already in the loaded bytes, below the part the box showed, is reported,
// when full screen reaches it.
TEST_F(ViewTest, TheBoxHoldsThePictureItsLoadBrought) {
  // What happens between the load into the box and the click that opens full screen.
  // kLoadedDamaged differs: its file is spoilt before the load, so the damage is in the bytes the
  // box keeps.
  enum class Then { kFailedStep, kReplaced, kDeleted, kDamaged, kLoadedDamaged };
  struct Case {
    const char* file;
    int width, height;
    Then then;
  } cases[] = {
      {"photo.jpg", 1100, 850, Then::kFailedStep},    {"photo.png", 1100, 850, Then::kFailedStep},
      {"photo.bmp", 1100, 850, Then::kFailedStep},    {"wide.jpg", 1100, 301, Then::kFailedStep},
      {"photo.jpg", 1100, 850, Then::kReplaced},      {"photo.png", 1100, 850, Then::kReplaced},
      {"photo.jpg", 1100, 850, Then::kDeleted},       {"photo.png", 1100, 850, Then::kDeleted},
      {"photo.jpg", 1100, 850, Then::kDamaged},       {"photo.png", 1100, 850, Then::kDamaged},
      {"tall.png", 1100, 2000, Then::kLoadedDamaged},
  };
  const fs::path folder = folder_.Path() / "MAG/HIRES/CAT";
  const std::string small = AddPicture("MAG/HIRES/CAT/small.png", 320, 200);
  const std::string text = (folder / "readme.txt").string();
  folder_.AddFile("MAG/HIRES/CAT/readme.txt", "not a picture");
  app::TForm1& f = Create();
  f.Image4Click();
  // The element's frame with its picture as it is, and with a whole decode instead.
  const auto expect_as_whole = [&](ui::ScreenElement& element, const ui::PicturePtr& whole,
                                   const char* what) {
    f.window.Compose();
    const std::vector<std::uint32_t> shown = f.window.Frame();
    // The element's own picture is put back afterwards, because the later steps of a case must run
    // on the partly decoded picture and not on the whole one.
    const ui::PicturePtr kept = element.GetPicture();
    element.SetPicture(whole);
    f.window.Compose();
    EXPECT_TRUE(f.window.Frame() == shown) << what << " differs from a whole decode";
    element.SetPicture(kept);
  };
  int seed = 0;
  for (const bool centred : {false, true}) {
    if (centred) f.ShowPicture(small);  // centring, once on, stays on
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " " + std::to_string(static_cast<int>(c.then)) +
                   (centred ? " centred" : " from the top-left"));
      const fs::path path = folder / c.file;
      // Written afresh for each case, since earlier cases replace, delete or cut the file at the
      // same path. The whole decode is taken before any damage, so it stays a valid reference.
      WritePattern(path, c.width, c.height, ++seed);
      const auto whole = std::make_shared<const ui::Picture>(imaging::LoadPicture(path.string()));
      if (c.then == Then::kLoadedDamaged) {
        std::vector<std::uint8_t> bytes = ReadBytes(path);
        // In a picture of 2000 rows this puts the damage at about row 1300, if the data compresses
        // evenly. The centred box needs rows up to 763 + 473 = 1236, while full screen shows the
        // middle rows 616 to 1384 and so runs into it. The two assertions below confirm this
        // before the view is tested.
        DamageIdatAt(&bytes, 0.65);
        const auto parts = [&](int w, int h) { return viewers::PictureViewParts(w, h, centred); };
        ASSERT_NO_THROW(imaging::DecodePictureParts(bytes, "png", [&](int w, int h) {
          return std::vector{viewers::PictureBoxPart(w, h, centred)};
        })) << "the damage lies below the box's part";
        ASSERT_THROW(imaging::DecodePictureParts(bytes, "png", parts), imaging::PictureError)
            << "full screen reaches the damage";
        WriteBytes(path, bytes);
      }
      f.ShowPicture(path.string());
      ASSERT_FALSE(f.Image8.GetPicture()->Whole());
      expect_as_whole(f.Image8, whole, "the box");

      switch (c.then) {
        case Then::kFailedStep:
          EXPECT_THROW(f.ShowPicture(text), imaging::PictureError);
          EXPECT_TRUE(f.Image8.AutoSize());
          // The box now takes the picture's full size from its corner at 192,184. The window is
          // 1024 x 768, so at most 832 x 584 pixels of it can show. The bound below allows 16 more
          // rows.
          EXPECT_EQ(f.Image8.Bounds(), (ui::Rect{192, 184, c.width, c.height}));
          EXPECT_LE(f.Image8.GetPicture()->pixels.size(), (1024u - 192) * (768 - 184 + 16))
              << "only the part that reaches the window is decoded";
          expect_as_whole(f.Image8, whole, "the box after a failed step");
          break;
        case Then::kReplaced:
          // Size and seed both differ from the loaded picture, so full screen would look different
          // if it read the file again.
          WritePattern(path, 800, 600, 99);
          break;
        case Then::kDeleted:
          fs::remove(path);
          break;
        case Then::kDamaged: {
          std::vector<std::uint8_t> bytes = ReadBytes(path);
          // Half the file is cut off after the load. Full screen must still open without a dialog,
          // as it works from the bytes already loaded.
          bytes.resize(bytes.size() / 2);
          WriteBytes(path, bytes);
          break;
        }
        case Then::kLoadedDamaged:
          break;
      }
      MoveTo(500, 400);
      // The point lies inside the box in each case. Even wide.jpg after its failed step reaches
      // down to 184 + 301 = 485.
      Click(500, 400);
      if (c.then == Then::kLoadedDamaged) {
        const ui::Dialog* box = f.window.CurrentDialog();
        ASSERT_NE(box, nullptr) << "damage in the loaded bytes is reported";
        // Searching backwards from position 0 can match just at the start, so this tests for a
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(box->text.rfind("Damaged PNG file", 0), 0u) << box->text;
        EXPECT_FALSE(f.Panel1.Visible()) << "and full screen stays closed";
        f.window.DismissDialog();
        // Full screen never opened, so the checks below do not apply. The dialog is dismissed
        // first so that the next case starts without one.
        continue;
      }
      ASSERT_EQ(f.window.CurrentDialog(), nullptr);
      ASSERT_TRUE(f.Panel1.Visible());
      EXPECT_LE(f.Image18.GetPicture()->pixels.size(), (1024u + 32) * (768 + 16));
      expect_as_whole(f.Image18, whole, "full screen");
      Click(10, 10);
      EXPECT_FALSE(f.Panel1.Visible());
    }
  }
}

TEST_F(ViewTest, AFileWithoutALoaderIsReportedAndTheViewKeepsItsPicture) {
  AddPicture("MAG/HIRES/CAT/a.png", 320, 200);
  folder_.AddFile("MAG/HIRES/CAT/b.txt", "hello");
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  f.Label2MouseDown(ui::MouseButton::Left, 1, 1);
  // Down moves from a.png to b.txt, whose load fails. Through a key press the error ends up in a
  // dialog, whereas a direct call of ShowPicture throws it to the caller, as the failed step in
  // the test above expects.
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
