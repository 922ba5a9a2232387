// The cost of mixing music: seconds of the program's own mixer (the library, the
// settings and the 1024-frame blocks the output asks for) rendered on one thread, timed
// whole. Built for Linux and for Windows from the same source, so the two builds of the
// same libopenmpt can be set side by side (bench/windows/render_cost.py).
//
// usage: fernwick-render-cost MODULE [SECONDS] [RUNS]
// Prints one line: the median milliseconds of one core per second of music.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio/bass.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fernwick-render-cost MODULE [SECONDS] [RUNS]\n");
    return 2;
  }
  constexpr int kRate = 44100;
  constexpr int kBlock = 1024;
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  BassUseNoDevice(true);
  if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) {
    std::fprintf(stderr, "fernwick-render-cost: the mixer did not start\n");
    return 1;
  }
  const HMUSIC music = BASS_MusicLoad(0, argv[1], 0, 0, kBassMusicFlags, 0);
  if (!music) {
    std::fprintf(stderr, "fernwick-render-cost: %s is no module the program plays\n", argv[1]);
    return 1;
  }
  std::vector<float> block(2 * kBlock);
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    BASS_ChannelPlay(music, 1);  // from the start each run
    const auto start = std::chrono::steady_clock::now();
    for (long done = 0; done < static_cast<long>(seconds) * kRate; done += kBlock) {
      if (BASS_ChannelIsActive(music) != kBassActivePlaying) BASS_ChannelPlay(music, 1);
      BassRenderSamplesForTest(block.data(), kBlock);
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    ms.push_back(took.count() / seconds);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f ms per second of music (median of %d runs of %d s; %.2f to %.2f)\n",
              ms[ms.size() / 2], runs, seconds, ms.front(), ms.back());
  BASS_Free();
  return 0;
}
