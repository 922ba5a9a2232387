// Cost of playing music through the library, against libopenmpt rendering the
// same module on its own (filter length 1), and the cost of loading a module.
// Needs the module corpus: FERNWICK_CORPUS as for the tests
// (scripts/get-modules.sh "$FERNWICK_CORPUS/modules").
//
// Render benchmarks mix one second of music per iteration, so the reported CPU
// time is the CPU cost of one second of music. PlaybackThread runs the real SDL
// output (the dummy driver) for two seconds and reports the process's CPU share.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/bass.h"
#include "platform/audio/testing/reference.h"

namespace {

constexpr int kRate = 44100;

const char* const kModules[] = {
    "mod/freedroid-data/dreamfish-sanxion.mod",
    "xm/fb-music-high/frozen-mainzik-2p.xm",
    "it/gltron/song_revenge_of_cats.it",
};

std::string ModulePath(int index) {
  const char* corpus = std::getenv("FERNWICK_CORPUS");
  if (!corpus) return {};
  const auto path = std::filesystem::path(corpus) / "modules" / kModules[index];
  return std::filesystem::is_regular_file(path) ? path.string() : std::string();
}

bool NeedsCorpus(benchmark::State& state, const std::string& path) {
  if (!path.empty()) return true;
  state.SkipWithError("module missing: set FERNWICK_CORPUS and run scripts/get-modules.sh");
  return false;
}

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Library(benchmark::State& state) {
  const std::string path = ModulePath(static_cast<int>(state.range(0)));
  if (!NeedsCorpus(state, path)) return;
  state.SetLabel(kModules[state.range(0)]);
  BassUseNoDevice(true);
  BASS_Init(1, kRate, 0, nullptr, nullptr);
  const HMUSIC handle = BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags, 0);
  BASS_ChannelPlay(handle, 1);
  std::vector<float> block(2 * 1024);
  for (auto _ : state) {
    if (BASS_ChannelIsActive(handle) != kBassActivePlaying) BASS_ChannelPlay(handle, 1);
    // The same blocks SDL asks the mixer for.
    for (int done = 0; done < kRate; done += 1024) {
      BassRenderSamplesForTest(block.data(), std::min(1024, kRate - done));
    }
    benchmark::DoNotOptimize(block.data());
  }
  BASS_Free();
}

void Libopenmpt(benchmark::State& state) {
  const std::string path = ModulePath(static_cast<int>(state.range(0)));
  if (!NeedsCorpus(state, path)) return;
  state.SetLabel(kModules[state.range(0)]);
  auto reference = std::make_unique<fw::audio::ReferenceRenderer>(path);
  std::vector<float> block(2 * 1024);
  for (auto _ : state) {
    // The same blocks SDL asks the library for.
    std::size_t done = 0;
    while (done < kRate) {
      const std::size_t n =
          reference->Render(block.data(), std::min<std::size_t>(1024, kRate - done), kRate);
      if (n == 0) {
        reference = std::make_unique<fw::audio::ReferenceRenderer>(path);
        continue;
      }
      done += n;
    }
    benchmark::DoNotOptimize(block.data());
  }
}

void Load(benchmark::State& state) {
  const std::string path = ModulePath(static_cast<int>(state.range(0)));
  if (!NeedsCorpus(state, path)) return;
  state.SetLabel(kModules[state.range(0)]);
  BassUseNoDevice(true);
  BASS_Init(1, kRate, 0, nullptr, nullptr);
  for (auto _ : state) {
    // Each load releases the module loaded before it.
    benchmark::DoNotOptimize(BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags, 0));
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  BASS_Free();
}

// Refusing a large file that is no module: one over the size limit (nothing is
// read), and one under it with a video's header (only the header is read). Both
// are sparse, so the figure is the library's cost, not the disk's.
void Refuse(benchmark::State& state) {
  const bool over_limit = state.range(0) == 0;
  const auto path = std::filesystem::temp_directory_path() /
                    (over_limit ? "fernwick-bench-300mb.mp4" : "fernwick-bench-200mb.mp4");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(
        "\0\0\0\x18"
        "ftypmp42",
        12);
  }
  std::filesystem::resize_file(path, over_limit ? 300'000'000 : 200'000'000);
  state.SetLabel(over_limit ? "300 MB, over the limit" : "200 MB video");
  BassUseNoDevice(true);
  BASS_Init(1, kRate, 0, nullptr, nullptr);
  const std::uint64_t read_before = BassFileBytesReadForTest();
  for (auto _ : state) {
    benchmark::DoNotOptimize(BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags, 0));
  }
  state.counters["bytes_read"] =
      benchmark::Counter(static_cast<double>(BassFileBytesReadForTest() - read_before),
                         benchmark::Counter::kAvgIterations);
  BASS_Free();
  std::filesystem::remove(path);
}

void PlaybackThread(benchmark::State& state) {
  const std::string path = ModulePath(static_cast<int>(state.range(0)));
  if (!NeedsCorpus(state, path)) return;
  state.SetLabel(kModules[state.range(0)]);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  BassUseNoDevice(false);
  if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
    state.SkipWithError(BassLastError());
    return;
  }
  const HMUSIC handle = BASS_MusicLoad(0, path.c_str(), 0, 0, kBassMusicFlags, 0);
  BASS_ChannelPlay(handle, 1);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpu_start = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpu_start;
  }
  state.counters["cpu_percent"] = 100 * cpu / wall;
  BASS_Free();
  unsetenv("SDL_AUDIODRIVER");
}

BENCHMARK(Library)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Libopenmpt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Load)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Refuse)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlaybackThread)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
