// Load time of our loader against the plain decoder loop (djpeg's, libpng's) on
// the same file in memory. The ratio Load/Raw is what matters: our loader adds the
// size checks, the ARGB words and a whole-picture buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/raw_decoders.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  const char* label;
  const char* path;  // under $FERNWICK_CORPUS/images
  const char* type;
};

constexpr Sample kSamples[] = {
    {"jpeg_3120x4208", "jpg/gdk-pixbuf-tests__issue70.jpg", "jpg"},
    {"jpeg_progressive_5640x3172", "jpg/mate-backgrounds__Elephants_5640x3172.jpg", "jpg"},
    {"png_rgba_3840x2160", "png/materia-kde__3840x2160.png", "png"},
    {"png_palette_page_640x5000", "png/derived/im__tall-640x5000.png", "png"},
    {"png_photo_3120x4208", "png/derived/im__photo-3120x4208.png", "png"},
};

std::vector<std::uint8_t> ReadSample(const Sample& sample) {
  const char* root = std::getenv("FERNWICK_CORPUS");
  if (root == nullptr) return {};
  std::ifstream in(fs::path(root) / "images" / sample.path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Load(benchmark::State& state, const Sample& sample) {
  const std::vector<std::uint8_t> bytes = ReadSample(sample);
  if (bytes.empty()) {
    state.SkipWithError("set FERNWICK_CORPUS and run scripts/get-images.sh");
    return;
  }
  std::size_t pixels = 0;
  for (auto _ : state) {
    const fw::imaging::Picture picture = fw::imaging::DecodePicture(bytes, sample.type);
    pixels = picture.pixels.size();
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void Raw(benchmark::State& state, const Sample& sample) {
  const std::vector<std::uint8_t> bytes = ReadSample(sample);
  if (bytes.empty()) {
    state.SkipWithError("set FERNWICK_CORPUS and run scripts/get-images.sh");
    return;
  }
  const bool jpeg = std::string(sample.type) == "jpg";
  std::size_t pixels = 0;
  for (auto _ : state) {
    pixels = jpeg ? fw::imaging::testing::RawDecodeJpeg(bytes)
                  : fw::imaging::testing::RawDecodePng(bytes);
    benchmark::DoNotOptimize(pixels);
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
  for (const Sample& sample : kSamples) {
    benchmark::RegisterBenchmark((std::string("Load/") + sample.label).c_str(), Load, sample)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark((std::string("Raw/") + sample.label).c_str(), Raw, sample)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
