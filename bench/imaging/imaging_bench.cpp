// Load time of our loader against the plain decoder loop (djpeg's, libpng's) on
// the same file in memory, whole and for the parts the picture view decodes, and
// each load's peak memory. One run prints every figure and, at the end, the table
// of ratios:
//   load/raw          whole load against the raw loop, with the pixel store keeping
//                     freed buffers (a viewer loading picture after picture);
//   fresh             the same with no kept buffer: each a new mapping, as the
//                     first picture of a run gets;
//   load/into         whole load against the raw loop asked for our pixel words and
//                     storing every row in a reused picture buffer: what our code
//                     adds to the decoder's own work;
//   box/raw           load of the box's part (top-left or centred), what showing a
//                     picture decodes, against the raw loop's whole decode;
//   screen/raw        load of the centred full-screen part;
//   kept scr/raw      the same part decoded from the bytes a top-left box load
//                     kept, what opening full screen decodes;
//   uncut/raw         the part a failed step shows of the box's picture (its
//                     top-left 832x584, what reaches the window from the box's
//                     corner), decoded from the same kept bytes;
//   peak MiB          each load's own peak resident memory above what the process
//                     held before it (the file bytes, the program), measured in a
//                     child process. A load kept in part holds a copy of the file
//                     bytes as well, which the viewer's load from a file keeps
//                     instead of the buffer it read into.
// The ratios come from Paired/..., which runs the raw loop and each load in turn
// within every iteration and times each on the thread's CPU clock, so a machine
// shared with other work slows all of them alike; Raw/, Load/ and Shown/ time
// each alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_store.h"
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
// centred when it shows a picture, and the centred 1024x768 when full screen opens.
enum class Box { kTopLeft, kCentred, kScreen };

std::vector<PixelRect> ShownParts(int width, int height, Box box) {
  const auto centred = [&](int w, int h) {
    return PixelRect{(width - w) / 2, (height - h) / 2, w, h};
  };
  switch (box) {
    case Box::kTopLeft:
      return {PixelRect{0, 0, 640, 473}};
    case Box::kCentred:
      return {centred(640, 473)};
    case Box::kScreen:
      break;
  }
  return {centred(1024, 768)};
}

// What a failed step shows of the box's picture: its top-left, as far as the
// window reaches from the box's corner at 192,184.
constexpr PixelRect kUncut{0, 0, 1024 - 192, 768 - 184};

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

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Paired(benchmark::State& state, const Sample& sample, bool keep) {
  const std::vector<std::uint8_t> bytes = ReadSample(sample);
  if (bytes.empty()) {
    state.SkipWithError("set FERNWICK_CORPUS and run scripts/get-images.sh");
    return;
  }
  const bool jpeg = std::string(sample.type) == "jpg";
  const fw::imaging::ShownParts top_left = PartsFor(Box::kTopLeft);
  const fw::imaging::ShownParts centred = PartsFor(Box::kCentred);
  const fw::imaging::ShownParts screen = PartsFor(Box::kScreen);
  // Without keeping, every load starts with no kept buffer, as a first picture does.
  const auto forget = [keep] {
    if (!keep) fw::imaging::pixel_store::Release();
  };
  double raw = 0, raw_into = 0, load = 0, shown_top_left = 0, shown_centred = 0, shown_screen = 0,
         kept_screen = 0, kept_uncut = 0;
  // The picture a top-left box load leaves, whose kept bytes later parts decode from.
  const auto box_picture = std::make_shared<const fw::imaging::Picture>(
      fw::imaging::DecodePictureParts(bytes, sample.type, top_left));
  const std::vector<PixelRect> screen_part =
      ShownParts(box_picture->width, box_picture->height, Box::kScreen);
  std::vector<std::uint32_t> into;
  const auto timed = [](double* total, auto&& work) {
    const double start = ThreadSeconds();
    work();
    *total += ThreadSeconds() - start;
  };
  for (auto _ : state) {
    timed(&raw, [&] {
      benchmark::DoNotOptimize(jpeg ? fw::imaging::testing::RawDecodeJpeg(bytes)
                                    : fw::imaging::testing::RawDecodePng(bytes));
    });
    timed(&raw_into, [&] {
      benchmark::DoNotOptimize(jpeg ? fw::imaging::testing::RawDecodeJpegInto(bytes, &into)
                                    : fw::imaging::testing::RawDecodePngInto(bytes, &into));
    });
    forget();
    timed(&load, [&] {
      benchmark::DoNotOptimize(fw::imaging::DecodePicture(bytes, sample.type).pixels.data());
    });
    forget();
    timed(&shown_top_left, [&] {
      benchmark::DoNotOptimize(
          fw::imaging::DecodePictureParts(bytes, sample.type, top_left).pixels.data());
    });
    forget();
    timed(&shown_centred, [&] {
      benchmark::DoNotOptimize(
          fw::imaging::DecodePictureParts(bytes, sample.type, centred).pixels.data());
    });
    forget();
    timed(&shown_screen, [&] {
      benchmark::DoNotOptimize(
          fw::imaging::DecodePictureParts(bytes, sample.type, screen).pixels.data());
    });
    forget();
    timed(&kept_screen, [&] {
      benchmark::DoNotOptimize(
          fw::imaging::PictureWithParts(box_picture, screen_part)->pixels.data());
    });
    forget();
    timed(&kept_uncut, [&] {
      benchmark::DoNotOptimize(fw::imaging::PictureWithParts(box_picture, {kUncut})->pixels.data());
    });
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["raw_ms"] = raw / n * 1e3;
  state.counters["load_ms"] = load / n * 1e3;
  state.counters["load/raw"] = load / raw;
  state.counters["load/into"] = load / raw_into;
  state.counters["tl/raw"] = shown_top_left / raw;
  state.counters["ctr/raw"] = shown_centred / raw;
  state.counters["scr/raw"] = shown_screen / raw;
  state.counters["kscr/raw"] = kept_screen / raw;
  state.counters["uncut/raw"] = kept_uncut / raw;
}

// Keeps each run's time by name for the closing table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  TableReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      times[run.run_name.function_name] = run.GetAdjustedCPUTime();
      for (const auto& [name, counter] : run.counters) {
        times[run.run_name.function_name + ":" + name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 if missing.
long StatusKib(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof(line), status) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      kib = std::strtol(line + length + 1, nullptr, 10);
    }
  }
  std::fclose(status);
  return kib;
}

// Peak resident memory of one load in a child process, above what the child held
// just before it: the peak is reset first (clear_refs 5). Measured before any
// benchmark runs, while the parent's heap holds no freed pictures the child could
// reuse without growing. -1 if the child failed.
double PeakMiB(const Sample& sample, bool shown, Box box) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const std::vector<std::uint8_t> bytes = ReadSample(sample);
    long result = -1;
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear != nullptr && std::fputs("5", clear) >= 0 && std::fclose(clear) == 0) {
      const long before = StatusKib("VmRSS");
      try {
        const fw::imaging::Picture picture =
            shown ? fw::imaging::DecodePictureParts(bytes, sample.type, PartsFor(box))
                  : fw::imaging::DecodePicture(bytes, sample.type);
        benchmark::DoNotOptimize(picture.pixels.data());
        result = StatusKib("VmHWM") - before;
      } catch (const std::exception&) {
      }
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

struct Peaks {
  double whole, top_left, centred, screen;
};

std::map<std::string, Peaks> MeasurePeaks() {
  std::map<std::string, Peaks> peaks;
  for (const Sample& sample : kSamples) {
    peaks[sample.label] = {
        PeakMiB(sample, false, Box::kTopLeft), PeakMiB(sample, true, Box::kTopLeft),
        PeakMiB(sample, true, Box::kCentred), PeakMiB(sample, true, Box::kScreen)};
  }
  return peaks;
}

void PrintTable(const std::map<std::string, double>& times,
                const std::map<std::string, Peaks>& peaks) {
  const auto value = [&](const std::string& name) {
    const auto it = times.find(name);
    return it == times.end() ? 0.0 : it->second;
  };
  std::printf("\n%-28s %7s %7s %8s %7s %9s %8s %8s %8s %8s %8s %7s %7s %7s %7s\n", "sample",
              "raw ms", "load ms", "load/raw", "fresh", "load/into", "box/raw", "box/raw",
              "scr/raw", "kept scr", "uncut", "peak", "peak", "peak", "peak");
  std::printf("%-28s %7s %7s %8s %7s %9s %8s %8s %8s %8s %8s %7s %7s %7s %7s\n", "", "", "", "", "",
              "", "tl", "ctr", "", "/raw", "/raw", "whole", "box tl", "box ctr", "screen");
  for (const Sample& sample : kSamples) {
    const std::string paired = std::string("Paired/") + sample.label + ":";
    const std::string fresh = std::string("PairedFresh/") + sample.label + ":";
    if (value(paired + "raw_ms") <= 0) continue;
    const Peaks& peak = peaks.at(sample.label);
    std::printf(
        "%-28s %7.1f %7.1f %8.3f %7.3f %9.3f %8.3f %8.3f %8.3f %8.3f %8.3f %7.1f %7.1f %7.1f "
        "%7.1f\n",
        sample.label, value(paired + "raw_ms"), value(paired + "load_ms"),
        value(paired + "load/raw"), value(fresh + "load/raw"), value(paired + "load/into"),
        value(paired + "tl/raw"), value(paired + "ctr/raw"), value(paired + "scr/raw"),
        value(paired + "kscr/raw"), value(paired + "uncut/raw"), peak.whole, peak.top_left,
        peak.centred, peak.screen);
  }
  std::printf("peaks in MiB\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (const Sample& sample : kSamples) {
    const std::string label = sample.label;
    benchmark::RegisterBenchmark(("Paired/" + label).c_str(), Paired, sample, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(4.0);
    benchmark::RegisterBenchmark(("PairedFresh/" + label).c_str(), Paired, sample, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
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
  const std::map<std::string, Peaks> peaks = MeasurePeaks();
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintTable(reporter.times, peaks);
  return 0;
}
