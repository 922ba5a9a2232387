// The picture view: a picture fitted into the 640x473 box, and its full-screen view.
#include "app/form.h"
#include "viewers/picture_parts.h"

namespace fw::app {
namespace {
constexpr int kBoxWidth = viewers::kPictureBoxWidth;
constexpr int kBoxHeight = viewers::kPictureBoxHeight;
}  // namespace

void TForm1::ShowPicture(const std::string& path) {
  Image8.SetAutoSize(true);
  Image8.SetStretch(false);
  // Only what the box shows is decoded (full screen decodes its own part when
  // opened), so stepping through large pictures costs a fraction of a whole decode.
  // The picture keeps its true size for the fitting and centring below.
  const bool centred = Image8.Center();
  // Stamped before reading, so a version saved during the read counts as a change.
  const content::FileStamp stamp = content::StampOf(path);
  Image8.LoadFromFile(path, [centred](int width, int height) {
    return std::vector{viewers::PictureBoxPart(width, height, centred)};
  });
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

void TForm1::Image8Click() {
  if (Section != SectionHires) return;
  Panel1.SetBounds(0, 0, 1024, 768);
  FillFullScreen();
  Panel1.Show();
}

void TForm1::FillFullScreen() {
  const ui::PicturePtr& shown = Image8.GetPicture();
  if (shown && !viewers::PictureStores(
                   *shown, viewers::PictureScreenPart(shown->width, shown->height))) {
    // The box holds less than full screen shows: decode the picture's middle now.
    // A failure is reported like any failed load, and full screen stays closed.
    Image18.LoadFromFile(boxPicturePath_, [](int width, int height) {
      return std::vector{viewers::PictureScreenPart(width, height)};
    });
  } else {
    Image18.SetPicture(shown);
  }
  Image18.SetBounds(0, 0, 1024, 768);
}

void TForm1::Image18Click() {
  Panel1.Hide();
  HighlightSelectedLine();
}

}  // namespace fw::app
