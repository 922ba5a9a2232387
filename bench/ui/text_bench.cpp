// Cost of laying out a file list whose names need other faces: a list of ten
// names mixing Latin, Cyrillic, Greek (fallback face) and Han (no face here),
// measured on a fresh renderer (every character looked up) and on a warm one.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/text.h"

namespace fw::ui {
namespace {

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// Ten lines, each with eight distinct characters of each script.
std::string MixedList() {
  std::string text;
  for (int line = 0; line < 10; ++line) {
    for (int k = 0; k < 8; ++k) {
      const int n = line * 8 + k;
      text +=
          Utf8(U'a' + n % 26) + Utf8(0x0410 + n % 32) + Utf8(0x0391 + n % 24) + Utf8(0x4E00 + n);
    }
    text += "\r\n";
  }
  return text;
}

void BM_MixedListFreshRenderer(benchmark::State& state) {
  const std::string text = MixedList();
  for (auto _ : state) {
    TextRenderer renderer;
    benchmark::DoNotOptimize(renderer.Measure(text, Font{}));
  }
}
BENCHMARK(BM_MixedListFreshRenderer)->Unit(benchmark::kMillisecond);

void BM_MixedListWarmRenderer(benchmark::State& state) {
  const std::string text = MixedList();
  TextRenderer renderer;
  renderer.Measure(text, Font{});
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Measure(text, Font{}));
}
BENCHMARK(BM_MixedListWarmRenderer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fw::ui
