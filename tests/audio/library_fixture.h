// A library opened with no output device, as the player's tests use it, and the
// player's end-of-module test written against it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/bass.h"

namespace fw::audio::testing {

inline constexpr std::uint64_t kRate = 44100;

// The player's check: the sequence is on its last order and the channel has ended.
inline bool PlayerSeesEnd(HMUSIC handle) {
  const auto orders = static_cast<std::uint32_t>(BASS_MusicGetLength(handle, 0));
  const std::uint32_t order = BASS_ChannelGetPosition(handle) & 0xFFFF;
  return order + 1 == orders && BASS_ChannelIsActive(handle) == kBassActiveStopped;
}

inline std::uint32_t Order(HMUSIC handle) {
  return BASS_ChannelGetPosition(handle) & 0xFFFF;
}
inline std::uint32_t Row(HMUSIC handle) {
  return (BASS_ChannelGetPosition(handle) >> 16) & 0xFFFF;
}

inline HMUSIC LoadFromMemory(const std::vector<std::byte>& data,
                             BassDword flags = kBassMusicFlags) {
  return BASS_MusicLoad(1, data.data(), 0, static_cast<BassDword>(data.size()), flags, 0);
}

// What a load gives: the module's title, or why it was refused.
struct LoadVerdict {
  bool loads = false;
  std::string text;  // the title, or BassLastError

  bool operator==(const LoadVerdict&) const = default;
};

inline LoadVerdict LoadVerdictOf(BassBool mem, const void* file, BassDword length,
                                 BassDword flags) {
  const HMUSIC handle = BASS_MusicLoad(mem, file, 0, length, flags, 0);
  if (handle == 0) return {false, BassLastError()};
  const char* name = BASS_MusicGetName(handle);
  return {true, name ? name : "(null)"};
}

// Mixes in blocks until the channel is no longer playing (or a limit of an hour
// of music is reached); returns the frames mixed.
inline std::uint64_t MixToEnd(HMUSIC handle, std::uint64_t block = 4410) {
  std::uint64_t mixed = 0;
  while (BASS_ChannelIsActive(handle) == kBassActivePlaying && mixed < 3600 * kRate) {
    BassRenderForTest(block);
    mixed += block;
  }
  return mixed;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BassUseNoDevice(true);
    ASSERT_NE(BASS_Init(1, 44100, 0, nullptr, nullptr), 0) << BassLastError();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) / "fernwick-audio" /
           (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    BASS_Free();
    BassUseNoDevice(false);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
};

}  // namespace fw::audio::testing
