// Hover lighting: a painted button's lit picture shows while the pointer is over
// it, and the lit picture is what receives the button's click.
#include <initializer_list>

#include "app/form.h"

namespace fw::app {
namespace {

void HideAll(std::initializer_list<ScreenElement*> pictures) {
  for (ScreenElement* p : pictures) p->Hide();
}

}  // namespace

void TForm1::ShowIfUnderMouse(ScreenElement& picture, int x, int y) {
  picture.Hide();
  // Inclusive bounds: one pixel wider and higher than the picture.
  if (picture.Left() <= x && x <= picture.Left() + picture.Width() && picture.Top() <= y &&
      y <= picture.Top() + picture.Height()) {
    picture.Show();
  }
}

void TForm1::Image1MouseMove(int x, int y) {
  for (ScreenElement* p : {&Image2, &Image3, &Image4, &Image5, &Image10, &Image11, &Image12,
                           &Image13, &Image14, &Image9}) {
    ShowIfUnderMouse(*p, x, y);
  }
}

void TForm1::Image2MouseMove(int, int) {
  HideAll({&Image3, &Image4, &Image5});
}
void TForm1::Image3MouseMove(int, int) {
  HideAll({&Image2, &Image4, &Image5});
}
void TForm1::Image4MouseMove(int, int) {
  HideAll({&Image2, &Image3, &Image5});
}
void TForm1::Image5MouseMove(int, int) {
  HideAll({&Image2, &Image3, &Image4});
}
void TForm1::Image10MouseMove(int, int) {
  HideAll({&Image11, &Image12, &Image13, &Image14});
}
void TForm1::Image11MouseMove(int, int) {
  HideAll({&Image10, &Image12, &Image13, &Image14});
}
void TForm1::Image12MouseMove(int, int) {
  HideAll({&Image10, &Image11, &Image13, &Image14});
}
void TForm1::Image13MouseMove(int, int) {
  HideAll({&Image10, &Image11, &Image12, &Image14});
}
void TForm1::Image14MouseMove(int, int) {
  HideAll({&Image10, &Image11, &Image12, &Image13});
}

}  // namespace fw::app
