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
  // Only what the box or the full-screen copy can ever show is decoded; the
  // picture keeps its true size for the fitting and centring below.
  const bool centred = Image8.Center();
  Image8.LoadFromFile(path, [centred](int width, int height) {
    return viewers::PictureViewParts(width, height, centred);
  });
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
  Image8.Show();
}

void TForm1::Image8Click() {
  if (Section != SectionHires) return;
  Panel1.SetBounds(0, 0, 1024, 768);
  Image18.SetPicture(Image8.GetPicture());
  Image18.SetBounds(0, 0, 1024, 768);
  Panel1.Show();
}

void TForm1::Image18Click() {
  Panel1.Hide();
  HighlightSelectedLine();
}

}  // namespace fw::app
