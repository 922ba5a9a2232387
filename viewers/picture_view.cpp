// The picture view: a picture fitted into the 640x473 box, and its full-screen view.
#include "app/form.h"
#include "platform/imaging/imaging.h"
#include "viewers/picture_parts.h"

namespace fw::app {
namespace {
constexpr int kBoxWidth = viewers::kPictureBoxWidth;
constexpr int kBoxHeight = viewers::kPictureBoxHeight;
}  // namespace

void TForm1::ShowPicture(const std::string& path) {
  Image8.SetAutoSize(true);
  Image8.SetStretch(false);
  // Only what the box shows is decoded, so stepping through large pictures costs a
  // fraction of a whole decode; the picture keeps its true size for the fitting and
  // centring below, and the bytes it came from for any other part shown later.
  const bool centred = Image8.Center();
  // Stamped before reading, so a version saved during the read counts as a change.
  const content::FileStamp stamp = content::StampOf(path);
  try {
    Image8.LoadFromFile(path, [centred](int width, int height) {
      return std::vector{viewers::PictureBoxPart(width, height, centred)};
    });
  } catch (...) {
    ShowPreviousPictureUncut();
    throw;
  }
  boxPicturePath_ = path;
  boxPictureStamp_ = stamp;
  FitPictureBox();
  Image8.Show();
}

void TForm1::FitPictureBox() {
  Image8.SetAutoSize(false);
  if (Image8.Width() > kBoxWidth) Image8.SetWidth(kBoxWidth);
  if (Image8.Height() > kBoxHeight) Image8.SetHeight(kBoxHeight);
  // Centring, once on, stays on for every later picture.
  if (Image8.Width() < kBoxWidth) {
    Image8.SetWidth(kBoxWidth);
    Image8.SetCenter(true);
  }
  if (Image8.Height() < kBoxHeight) {
    Image8.SetHeight(kBoxHeight);
    Image8.SetCenter(true);
  }
}

// After a failed load the box keeps auto-size on and so shows its previous picture
// at its own size from the box's top-left: decode what of it now reaches the window
// from the bytes the picture keeps. Damage there that the box's part did not reach
// leaves the stored part as it is, so the load's own error is the one reported.
void TForm1::ShowPreviousPictureUncut() {
  if (!Image8.Visible()) return;
  try {
    Image8.SetPicture(imaging::PictureWithParts(Image8.GetPicture(), {Image8.PicturePartInView()}));
  } catch (const imaging::PictureError&) {
  }
}

void TForm1::Image8Click() {
  if (Section != SectionHires) return;
  Panel1.SetBounds(0, 0, 1024, 768);
  FillFullScreen();
  Panel1.Show();
}

// A copy of the box's picture, its middle decoded from the bytes the box loaded if
// the box holds less: the file may have changed since. Damage in those bytes is
// reported like a failed load, and full screen stays closed.
void TForm1::FillFullScreen() {
  const ui::PicturePtr& shown = Image8.GetPicture();
  Image18.SetPicture(shown ? imaging::PictureWithParts(
                                 shown, {viewers::PictureScreenPart(shown->width, shown->height)})
                           : shown);
  Image18.SetBounds(0, 0, 1024, 768);
}

void TForm1::Image18Click() {
  Panel1.Hide();
  HighlightSelectedLine();
}

}  // namespace fw::app
