// An element with auto-size on and no picture sizes itself to nothing: a picture
// box whose first load fails is empty, not the size it was designed at.
#include <gtest/gtest.h>

#include "tests/app/form_fixture.h"
#include "tools/picgen/image_io.h"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

class PictureViewAutoSize : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    folder_.AddStartPage();
  }
};

// Switching auto-size on takes the size of the picture the element holds, and an
// element that holds none becomes 0x0. The picture view's first load failing
// therefore leaves the hidden box 0x0, not at its designed 640x473.
TEST_F(PictureViewAutoSize, AutoSizeOnAPictureElementWithoutAPictureMakesItEmpty) {
  folder_.AddFile("MAG/HIRES/CAT/a.txt", "not a picture");
  app::TForm1& f = Create();
  f.Image4Click();
  f.OpenCategory("CAT");
  ASSERT_FALSE(f.Image8.GetPicture());
  f.window.PointerDown(ui::MouseButton::Left, f.Label2.Left() + 1, f.Label2.Top() + 1);
  f.window.PointerUp(ui::MouseButton::Left, f.Label2.Left() + 1, f.Label2.Top() + 1);
  ASSERT_NE(f.window.CurrentDialog(), nullptr);
  EXPECT_EQ(f.window.CurrentDialog()->text, "Unknown picture file extension (.txt)");
  EXPECT_FALSE(f.Image8.Visible());
  EXPECT_TRUE(f.Image8.AutoSize());
  EXPECT_EQ(f.Image8.Width(), 0);
  EXPECT_EQ(f.Image8.Height(), 0);
}

}  // namespace
}  // namespace fw::test
