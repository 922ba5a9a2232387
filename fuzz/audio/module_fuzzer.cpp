// libFuzzer target: the fuzzer's bytes as a module file, through the path the
// player takes: the header probe, the load, the title, the lengths, a few seconds
// of playing with the position and the end test read as the heartbeat reads
// them, a pause and a resume. A refusal is a fine outcome; a crash, hang, leak or
// sanitizer report is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio/bass.h"

namespace {

std::string g_path;
volatile std::uint64_t fuzz_sink = 0;

constexpr std::uint64_t kRate = 44100;
constexpr std::uint64_t kTick = kRate / 10;  // one heartbeat of music
constexpr int kTicks = 30;                   // three seconds

bool EndTest(HMUSIC handle) {
  const auto orders = static_cast<std::uint32_t>(BASS_MusicGetLength(handle, 0));
  const auto order = static_cast<std::uint32_t>(BASS_ChannelGetPosition(handle) & 0xFFFF);
  return order + 1 == orders && BASS_ChannelIsActive(handle) == kBassActiveStopped;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BassUseNoDevice(true);
  if (BASS_Init(1, 44100, 0, nullptr, nullptr) == 0) {
    std::fprintf(stderr, "BASS_Init: %s\n", BassLastError());
    return 1;
  }
  g_path = "/tmp/fernwick-fuzz-module-" + std::to_string(getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The player loads from a file: write the bytes to one.
  if (std::FILE* f = std::fopen(g_path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  const HMUSIC handle = BASS_MusicLoad(0, g_path.c_str(), 0, 0, kBassMusicFlags, 0);
  if (handle == 0) return 0;

  std::uint64_t fold = 0;
  const char* title = BASS_MusicGetName(handle);
  fold += title ? std::strlen(title) : 0;
  fold += BASS_MusicGetLength(handle, 1);
  BASS_ChannelPlay(handle, 1);
  for (int tick = 0; tick < kTicks; ++tick) {
    fold += BassRenderForTest(kTick);
    const BassQword position = BASS_ChannelGetPosition(handle);
    fold += static_cast<std::uint64_t>(BASS_ChannelBytes2Seconds(handle, position));
    if (EndTest(handle)) break;
    if (tick == kTicks / 2) {
      BASS_ChannelPause(handle);
      BassRenderForTest(kTick);
      BASS_ChannelPlay(handle, 0);
    }
  }
  // Stopped, so the next load releases it.
  BASS_ChannelStop(handle);
  fuzz_sink = fold;
  return 0;
}
