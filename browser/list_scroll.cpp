// File list scrolling: the held arrows and the drag-able thumb.
#include <algorithm>

#include "app/form.h"
#include "app/scroll_math.h"

namespace fw::app {

void TForm1::Image16MouseDown(MouseButton, int, int) {
  if (!Label2.Visible()) return;
  ListScrollDirection = 1;
  Timer3.SetEnabled(true);
}

void TForm1::Image17MouseDown(MouseButton, int, int) {
  if (!Label2.Visible()) return;
  ListScrollDirection = 2;
  Timer3.SetEnabled(true);
}

void TForm1::Image16MouseUp(MouseButton, int, int) {
  Timer3.SetEnabled(false);
}
void TForm1::Image17MouseUp(MouseButton, int, int) {
  Timer3.SetEnabled(false);
}

void TForm1::Timer3Timer() {
  if (ListScrollDirection == 1 && ListTop > 0) --ListTop;
  if (ListScrollDirection == 2 && ListTop < FileList.Count() - 10) ++ListTop;
  FillFileList();
  ListThumbFromTop();
}

void TForm1::Image24DragOver(ScreenElement&, int, int y, DragState, bool& accept) {
  accept = true;
  if (!Label2.Visible() || FileList.Count() < 11) return;
  // The window stands at the screen's origin: the pointer's screen y is the
  // thumb's top plus y.
  Image24.SetTop(std::clamp(Image24.Top() + y + y, 166, 256));
  ListTopFromThumb();
}

void TForm1::ListTopFromThumb() {
  ListTop = ListTopForThumb(Image24.Top(), FileList.Count());
  FillFileList();
}

void TForm1::ListThumbFromTop() {
  if (FileList.Count() <= 10) {
    Image24.SetTop(166);
    return;
  }
  Image24.SetTop(ListThumbForTop(ListTop, FileList.Count()));
}

}  // namespace fw::app
