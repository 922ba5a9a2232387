// The page view: a tall picture sliding in the 640x473 viewport, by held arrows,
// keys, the wheel and the thumb, easing towards its target on every heartbeat.
#include <algorithm>
#include <cstdlib>

#include "app/form.h"
#include "app/scroll_math.h"

namespace fw::app {
namespace {
constexpr int kViewportHeight = 473;  // V
constexpr int kThumbTop = 178;
constexpr int kThumbBottom = 618;
}  // namespace

void TForm1::ShowPage(const std::string& path) {
  Image21.SetTop(kThumbTop);
  PageTargetTop = 0;
  Panel2.Show();
  PutPage(path);
}

void TForm1::PutPage(const std::string& path) {
  Image19.SetAutoSize(true);
  Image19.SetLeft(0);
  Image19.SetTop(0);
  // Stamped before reading, so a version saved during the read counts as a change.
  const content::FileStamp stamp = content::StampOf(path);
  Image19.LoadFromFile(path);
  pagePath_ = path;
  pageStamp_ = stamp;
  Image19.Show();
}

void TForm1::Image5Click() {
  Section = SectionInfo;
  Image23.Hide();
  Label2.Hide();
  Image8.Hide();
  Panel2.Show();
  // The thumb and target are reset only once the page has loaded.
  PutPage(content::ResolveContentPath(ProgramFolder(), "tidewell.png"));
  Image21.SetTop(kThumbTop);
  PageTargetTop = 0;
}

void TForm1::Image6MouseDown(MouseButton, int, int) {
  if (!Panel2.Visible()) return;
  PageScrollDirection = 2;
  PageScrollStep = 1;
  Timer1.SetEnabled(true);
}

void TForm1::Image7MouseDown(MouseButton, int, int) {
  if (!Panel2.Visible()) return;
  PageScrollDirection = 1;
  PageScrollStep = 1;
  Timer1.SetEnabled(true);
}

void TForm1::Image6MouseUp(MouseButton, int, int) {
  Timer1.SetEnabled(false);
}
void TForm1::Image7MouseUp(MouseButton, int, int) {
  Timer1.SetEnabled(false);
}

void TForm1::Timer1Timer() {
  const int lowest = kViewportHeight - Image19.Height();
  PageScrollStep += 1;
  if (PageScrollDirection == 1 && Image19.Visible()) {
    Image19.SetTop(std::max(Image19.Top() - PageScrollStep, lowest));
  }
  if (PageScrollDirection == 2 && Image19.Visible()) {
    Image19.SetTop(std::min(Image19.Top() + PageScrollStep, 0));
  }
  PageTargetTop = Image19.Top();
  PageThumbFromTop();
}

void TForm1::FormKeyDown(int key) {
  // The picture view takes the keys first.
  // The shown picture's line can be gone from a list the live view read again: then
  // only the arrows step, from the list's ends. Otherwise every index is a file's.
  const bool stepping = key == ui::vk::Up || key == ui::vk::Down;
  const bool gone = selectionGone_ && SelectedIndex == NoSelection;
  if (Image8.Visible() && (!gone || stepping)) {
    if (gone) SelectedIndex = key == ui::vk::Up ? 0 : -1;
    selectionGone_ = false;
    if (key == ui::vk::Up && --SelectedIndex < 0) SelectedIndex = FileList.Count() - 1;
    if (key == ui::vk::Down && ++SelectedIndex > FileList.Count() - 1) SelectedIndex = 0;
    ShowPicture(content::JoinPath(CategoryFolder.Directory(), FileList.Name(SelectedIndex)));
    HighlightSelectedLine();
  }
  if (!Panel2.Visible()) return;
  const int lowest = kViewportHeight - Image19.Height();
  if (key == ui::vk::Up || key == ui::vk::Down) {
    if (!Timer1.Enabled()) PageScrollStep = 0;
    PageScrollDirection = key == ui::vk::Up ? 2 : 1;
    Timer1.SetEnabled(true);
  }
  PageTargetTop = Image19.Top();
  if (key == ui::vk::Prior && Image19.Visible()) {
    Image19.SetTop(std::min(Image19.Top() + 210, 0));
    PageThumbFromTop();
  }
  if (key == ui::vk::Next && Image19.Visible()) {
    Image19.SetTop(std::max(Image19.Top() - 210, lowest));
    PageThumbFromTop();
  }
  PageTargetTop = Image19.Top();
}

void TForm1::FormKeyUp(int) {
  Timer1.SetEnabled(false);
}

void TForm1::FormMouseWheelDown(int, int) {
  if (!Panel2.Visible()) return;
  if (Image19.Visible()) {
    Image19.SetTop(std::max(Image19.Top() - 60, kViewportHeight - Image19.Height()));
  }
  PageTargetTop = Image19.Top();
  PageThumbFromTop();
}

void TForm1::FormMouseWheelUp(int, int) {
  if (!Panel2.Visible()) return;
  if (Image19.Visible()) Image19.SetTop(std::min(Image19.Top() + 60, 0));
  PageTargetTop = Image19.Top();
  PageThumbFromTop();
}

void TForm1::Image21DragOver(ScreenElement&, int, int y, DragState, bool& accept) {
  accept = true;
  if (!Panel2.Visible()) return;
  Image21.SetTop(std::clamp(Image21.Top() + y + y, kThumbTop, kThumbBottom));
  PageTargetFromThumb();
}

// Either thumb dragged over, or dropped on, the background; y is the window's y.
void TForm1::Image1DragOver(ScreenElement& source, int x, int y, DragState, bool& accept) {
  accept = true;
  Image1DragDrop(source, x, y);
}

void TForm1::Image1DragDrop(ScreenElement& source, int, int y) {
  if (source.tag == 2 && Label2.Visible() && FileList.Count() > 10) {
    Image24.SetTop(std::clamp(y, 166, 256));
    ListTopFromThumb();
  }
  if (source.tag == 1 && Panel2.Visible()) {
    Image21.SetTop(std::clamp(y, kThumbTop, kThumbBottom));
    PageTargetFromThumb();
  }
}

void TForm1::PageTargetFromThumb() {
  PageTargetTop = PageTargetForThumb(Image21.Top(), std::abs(kViewportHeight - Image19.Height()));
}

void TForm1::PageThumbFromTop() {
  const int range = kViewportHeight - Image19.Height();
  Image21.SetTop(range == 0 ? kThumbTop : PageThumbForTop(Image19.Top(), std::abs(range)));
}

void TForm1::PageEasing() {
  if (!Panel2.Visible()) return;
  int top = Image19.Top();
  if (top > PageTargetTop) top -= (top - PageTargetTop) / 5;
  if (top < PageTargetTop) top += std::abs(top - PageTargetTop) / 5;
  Image19.SetTop(top);
}

}  // namespace fw::app
