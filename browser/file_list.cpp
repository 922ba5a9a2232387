// The file list: ten names at a time, the selected line painted red.
#include <algorithm>

#include "app/form.h"

namespace fw::app {
namespace {
constexpr int kLinePitch = 13;
constexpr int kVisibleLines = 10;
constexpr int kMaxListWidth = 115;
}  // namespace

void TForm1::FillFileList() {
  highlightRow_.reset();
  Label2.SetText("");
  Label2.SetAutoSize(true);
  Image20.Hide();
  const std::int32_t count = FileList.Count();
  const std::int32_t last = std::min(ListTop + kVisibleLines - 1, count - 1);
  if (count > kVisibleLines) Image20.Show();
  std::string text;
  for (std::int32_t i = ListTop; i <= last; ++i) {
    text += FileList.Name(i);
    if (i < count - 1) text += "\r\n";
  }
  Label2.SetText(std::move(text));
  if (Label2.Width() > kMaxListWidth) {
    Label2.SetAutoSize(false);
    Label2.SetWidth(kMaxListWidth);
  }
  HighlightSelectedLine();
  Label2.Show();
}

void TForm1::HighlightSelectedLine() {
  if (SelectedIndex == NoSelection) return;
  highlightRow_.reset();
  Label2.Invalidate();
  const std::int32_t rel = SelectedIndex - ListTop;
  if (rel >= kVisibleLines) return;
  highlightRow_ = rel;
  if (!Label2.afterPaint) {
    // Recolours the finished pixels of the selected line's band: light text
    // over the skin turns red, dark pixels keep their colour.
    Label2.afterPaint = [this](ui::PixelView& view) {
      if (!highlightRow_) return;
      const int top = kLinePitch * *highlightRow_;
      for (int y = top; y < top + kLinePitch; ++y) {
        for (int x = 0; x < Label2.Width(); ++x) {
          if (!view.Inside(x, y)) continue;
          const std::uint32_t p = view.Get(x, y);
          if (((p >> 16) & 0xFF) > 50 && ((p >> 8) & 0xFF) > 50 && (p & 0xFF) > 50) {
            view.Set(x, y, 0xFF0000);
          }
        }
      }
    };
  }
}

}  // namespace fw::app
