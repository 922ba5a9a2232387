// Load time of our loader against the plain decoder loop (djpeg's, libpng's) on
// the same file in memory, whole and for the parts the picture view can show,
// and each load's peak memory. One run prints every figure and, at the end, the
// table of ratios:
//   Load / Raw        whole load against the raw loop (CPU time: the machine may
//                     be shared, and waiting for a core is no cost of ours);
//   Shown / Raw       load of the shown parts (box top-left or centred, with the
//                     centred full screen) against the raw loop's whole decode;
//   peak MiB          each load's own peak resident memory above the file bytes,
//                     measured in a fresh child process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/testing/raw_decoders.h"

namespace {

namespace fs = std::filesystem;
using fw::imaging::PixelRect;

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

// What the picture view asks for: its 640x473 box from the top-left corner or
// centred, and the centred 1024x768 full screen.
enum class Box { kTopLeft, kCentred };

std::vector<PixelRect> ShownParts(int width, int height, Box box) {
  const auto centred = [&](int w, int h) {
    return PixelRect{(width - w) / 2, (height - h) / 2, w, h};
  };
  return {box == Box::kTopLeft ? PixelRect{0, 0, 640, 473} : centred(640, 473), centred(1024, 768)};
}

fw::imaging::ShownParts PartsFor(Box box) {
  return [box](int width, int height) { return ShownParts(width, height, box); };
}

std::vector<std::uint8_t> ReadSample(const Sample& sample) {
  const char* root = std::getenv("FERNWICK_CORPUS");
  if (root == nullptr) return {};
  std::ifstream in(fs::path(root) / "images" / sample.path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t StoredWords(const fw::imaging::Picture& picture) {
  return picture.pixels.size();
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
    pixels = StoredWords(picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void Shown(benchmark::State& state, const Sample& sample, Box box) {
  const std::vector<std::uint8_t> bytes = ReadSample(sample);
  if (bytes.empty()) {
    state.SkipWithError("set FERNWICK_CORPUS and run scripts/get-images.sh");
    return;
  }
  const fw::imaging::ShownParts parts = PartsFor(box);
  std::size_t stored = 0;
  for (auto _ : state) {
    const fw::imaging::Picture picture = fw::imaging::DecodePictureParts(bytes, sample.type, parts);
    stored = StoredWords(picture);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  state.counters["stored_Mpx"] = static_cast<double>(stored) / 1e6;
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

// Keeps each run's time by name for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred) times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Peak resident memory of one load in a fresh child, less the peak before the
// load (the file bytes and the program itself); -1 if the child failed.
double PeakMiB(const Sample& sample, bool shown, Box box) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::vector<std::uint8_t> bytes = ReadSample(sample);
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    long result = -1;
    try {
      const fw::imaging::Picture picture =
          shown ? fw::imaging::DecodePictureParts(bytes, sample.type, PartsFor(box))
                : fw::imaging::DecodePicture(bytes, sample.type);
      struct rusage after {};
      getrusage(RUSAGE_SELF, &after);
      result = after.ru_maxrss - before.ru_maxrss;
    } catch (const std::exception&) {
    }
    if (write(fds[1], &result, sizeof(result)) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long kib = -1;
  if (read(fds[0], &kib, sizeof(kib)) != sizeof(kib)) kib = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return kib < 0 ? -1 : kib / 1024.0;
}

void PrintTable(const std::map<std::string, double>& times) {
  const auto time = [&](const std::string& name) {
    const auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  };
  std::printf("\n%-28s %9s %9s %10s %10s %11s %10s %10s %10s\n", "sample", "raw ms", "load ms",
              "load/raw", "shown/raw", "shown/raw", "peak MiB", "peak MiB", "peak MiB");
  std::printf("%-28s %9s %9s %10s %10s %11s %10s %10s %10s\n", "", "", "", "", "(box tl)",
              "(box ctr)", "whole", "shown tl", "shown ctr");
  for (const Sample& sample : kSamples) {
    const std::string label = sample.label;
    const double raw = time("Raw/" + label);
    const double load = time("Load/" + label);
    const double tl = time("Shown/box_top_left/" + label);
    const double ctr = time("Shown/box_centred/" + label);
    if (raw <= 0) continue;
    std::printf("%-28s %9.1f %9.1f %10.3f %10.3f %11.3f %10.1f %10.1f %10.1f\n", sample.label, raw,
                load, load / raw, tl / raw, ctr / raw, PeakMiB(sample, false, Box::kTopLeft),
                PeakMiB(sample, true, Box::kTopLeft), PeakMiB(sample, true, Box::kCentred));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& sample : kSamples) {
    const std::string label = sample.label;
    // Raw and Load side by side, so a busy machine slows both alike.
    benchmark::RegisterBenchmark(("Raw/" + label).c_str(), Raw, sample)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("Load/" + label).c_str(), Load, sample)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark(("Shown/box_top_left/" + label).c_str(), Shown, sample,
                                 Box::kTopLeft)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark(("Shown/box_centred/" + label).c_str(), Shown, sample,
                                 Box::kCentred)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintTable(reporter.times);
  return 0;
}
