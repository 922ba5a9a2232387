// Composition cost of the window: a whole frame, a hover change (one lit
// button shown or hidden), a page scroll step in the viewport, and a frame
// with nothing changed.
#include <benchmark/benchmark.h>

#include "platform/ui/screen.h"

namespace fw::ui {
namespace {

// Each pixel packs alpha, the low byte of x, the low byte of y and a constant 0x40, from the top
// byte down. With the default alpha, x = 300 and y = 10 give 0xFF2C0A40, since 300 & 0xFF is 0x2C,
// so the ramps repeat every 256 pixels.
Picture Gradient(int w, int h, std::uint32_t alpha = 0xFF) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      p.At(x, y) = alpha << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | 0x40;
  }
  return p;
}

// A window laid out like the form: skin, hover pictures, hotspots, two text
// lines, thumbs and the page viewport with a tall page.
struct Form {
  Screen screen;
  ScreenElement* lit = nullptr;
  ScreenElement* page = nullptr;
  Form() {
    ScreenElement& skin = screen.Add("Image1", ElementKind::Picture);
    skin.SetAutoSize(true);
    skin.SetPicture(Gradient(1024, 768));
    const int lefts[] = {242, 355, 471, 585};
    // Image2 to Image5, all hidden at first; i = 1 makes Image3 at left 355.
    for (int i = 0; i < 4; ++i) {
      ScreenElement& e = screen.Add("Image" + std::to_string(2 + i), ElementKind::Picture);
      e.SetBounds(lefts[i], 108, 0, 0);
      e.SetAutoSize(true);
      e.SetPicture(Gradient(113, 34));
      e.Hide();
    }
    // Taken before the later Add calls, so the pointer relies on Add leaving existing elements
    // where they are.
    lit = screen.Find("Image3");
    ScreenElement& list = screen.Add("Label2", ElementKind::Text);
    list.SetBounds(884, 154, 0, 0);
    list.SetTransparent(true);
    list.SetColour(0xC2C2C2);
    list.SetAutoSize(true);
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "MODULE" + std::to_string(i) + ".XM\r\n";
    list.SetText(lines);
    ScreenElement& title = screen.Add("Label3", ElementKind::Text);
    title.SetBounds(400, 682, 0, 0);
    title.SetTransparent(true);
    title.SetColour(0xC2C2C2);
    title.SetAutoSize(true);
    title.SetText("Chiptunes - A long module title line");
    for (const char* name : {"Image21", "Image24"}) {
      ScreenElement& knob = screen.Add(name, ElementKind::Picture);
      knob.SetBounds(863, 178, 0, 0);
      knob.SetAutoSize(true);
      knob.SetPicture(Gradient(10, 17));
    }
    ScreenElement& panel = screen.Add("Panel2", ElementKind::Panel);
    panel.SetBounds(192, 184, 640, 473);
    page = &screen.Add("Image19", ElementKind::Picture, &panel);
    page->SetAutoSize(true);
    page->SetPicture(Gradient(640, 2000));
    // Uses up the changes made by the set-up, so the timed loops start from a frame already
    // composed.
    screen.Compose();
  }
};

void BM_ComposeFullFrame(benchmark::State& state) {
  Form form;
  for (auto _ : state) {
    // Needed in every iteration: without it, only unchanged frames would be composed here.
    form.screen.MarkAllDirty();
    benchmark::DoNotOptimize(form.screen.Compose().data());
  }
}
BENCHMARK(BM_ComposeFullFrame)->Unit(benchmark::kMicrosecond);

void BM_ComposeHoverChange(benchmark::State& state) {
  Form form;
  bool on = false;
  for (auto _ : state) {
    on = !on;
    // The form starts with this button hidden, so the first iteration shows it and the next hides
    // it; the reported time averages the two.
    form.lit->SetVisible(on);
    benchmark::DoNotOptimize(form.screen.Compose().data());
  }
}
BENCHMARK(BM_ComposeHoverChange)->Unit(benchmark::kMicrosecond);

void BM_ComposePageScrollStep(benchmark::State& state) {
  Form form;
  int top = 0;
  for (auto _ : state) {
    // Top runs 0, -7, ... -1498, -1505 and then returns to 0. At -1505 the 2000-row page still has
    // 495 rows left, enough to fill the 473-row panel.
    top = top <= -1500 ? 0 : top - 7;
    form.page->SetTop(top);
    benchmark::DoNotOptimize(form.screen.Compose().data());
  }
}
BENCHMARK(BM_ComposePageScrollStep)->Unit(benchmark::kMicrosecond);

void BM_ComposeNothingChanged(benchmark::State& state) {
  Form form;
  for (auto _ : state) benchmark::DoNotOptimize(form.screen.Compose().data());
}
// No unit is set, so the time is reported in the library's default, nanoseconds.
BENCHMARK(BM_ComposeNothingChanged);

void BM_ComposeFullFrameTranslucentSkin(benchmark::State& state) {
  Form form;
  // Same size as the skin it replaces, so only the alpha of 0x80 sets this run apart from
  // BM_ComposeFullFrame.
  form.screen.Find("Image1")->SetPicture(Gradient(1024, 768, 0x80));
  for (auto _ : state) {
    form.screen.MarkAllDirty();
    benchmark::DoNotOptimize(form.screen.Compose().data());
  }
}
BENCHMARK(BM_ComposeFullFrameTranslucentSkin)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fw::ui
